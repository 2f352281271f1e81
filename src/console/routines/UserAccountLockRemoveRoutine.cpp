/*
 * Puts a yes/no question before one control command and turns the optional reply into a success or
 * failure report.
 */
#include "console/routines/UserAccountLockRemoveRoutine.h"

#include "console/routines/Prompts.h"

namespace console::routines {

UserAccountLockRemoveRoutine::UserAccountLockRemoveRoutine(WrappedConsole& console,
                                                           ApplianceService& service)
    : console_(console), service_(service) {}

void UserAccountLockRemoveRoutine::execute() {
  console_.clearScreen();
  if (isYes(console_.readLine("Remove account lock for zorvane-user, are you sure (Y/N) [N]: "))) {
    console_.print("Removing account lock... ");
    // An empty optional means success, so the test below is inverted: a value is the failure text
    // to show.
    const auto message = service_.sendControlCommand("zorvane-user-account-lock-remove");
    if (!message) {
      console_.println("done.");
    } else {
      console_.println("failed.");
      // The service's text is never a format: its percent signs are printed as they are.
      console_.println("%s", {*message});
    }
  } else {
    console_.println("No changes made...");
  }
  // Success, failure and refusal all end here, which keeps the result on screen until a line is
  // entered.
  pause(console_);
}

}  // namespace console::routines
