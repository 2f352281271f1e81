/*
 * Asks for confirmation and hands the answer back; ending the menu is left to the caller.
 */
#include "console/routines/LogoutRoutine.h"

#include "console/routines/Prompts.h"

namespace console::routines {

LogoutRoutine::LogoutRoutine(WrappedConsole& console) : console_(console) {}

bool LogoutRoutine::execute() {
  console_.clearScreen();
  return isYes(console_.readLine("Exit. Are you sure (Y/N) [N]: "));
}

}  // namespace console::routines
