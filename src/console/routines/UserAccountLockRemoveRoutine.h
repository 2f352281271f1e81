#pragma once

#include "console/system/ApplianceService.h"
#include "console/terminal/WrappedConsole.h"

namespace console::routines {

// Asks the Zorvane Managed service to remove the account lock of zorvane-user.
class UserAccountLockRemoveRoutine {
 public:
  UserAccountLockRemoveRoutine(WrappedConsole& console, ApplianceService& service);
  // Asks; on "Y" or "y" sends the control command and reports "done." or "failed." with the
  // service's message on the next line; then pauses. Errors are not caught.
  void execute();

 private:
  WrappedConsole& console_;
  ApplianceService& service_;
};

}  // namespace console::routines
