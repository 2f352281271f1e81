/*
 * Blocks until the console delivers a line; what was typed has no effect.
 */
#include "console/routines/Pause.h"

namespace console::routines {

void pause(WrappedConsole& console) {
  console.println("");
  console.println("Press enter to continue...");
  static_cast<void>(console.readLine());
}

}  // namespace console::routines
