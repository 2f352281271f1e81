#pragma once

#include "console/ApplianceService.h"
#include "console/WrappedConsole.h"

namespace console::routines {

class UserAccountLockRemoveRoutine {
 public:
  UserAccountLockRemoveRoutine(WrappedConsole& console, ApplianceService& service);
  void execute();

 private:
  WrappedConsole& console_;
  ApplianceService& service_;
};

}  // namespace console::routines
