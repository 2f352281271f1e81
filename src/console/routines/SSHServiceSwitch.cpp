/*
 * Runs question, change and pause in a fixed order, with the change passed in as a callback so
 * that each routine keeps its own step.
 */
#include "console/routines/SSHServiceSwitch.h"

#include <string>

#include "console/routines/Prompts.h"

namespace console::routines {

void SSHServiceSwitch::run(WrappedConsole& console, const std::function<void()>& change) const {
  console.clearScreen();
  if (isYes(console.readLine(std::string(question_)))) {
    console.print(std::string(progress_));
    // If this throws, neither "done." nor the pause is reached.
    change();
    console.println("done.");
  } else {
    console.println("No changes made...");
  }
  pause(console);
}

void SSHServiceSwitch::runCommand(ApplianceService& service) const {
  static_cast<void>(service.runCommand(std::string(commandLine_), {}));
}

}  // namespace console::routines
