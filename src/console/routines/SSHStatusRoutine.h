#pragma once

#include "console/ApplianceService.h"
#include "console/WrappedConsole.h"

namespace console::routines {

class SSHStatusRoutine {
 public:
  SSHStatusRoutine(WrappedConsole& console, ApplianceService& service);
  void execute();

 private:
  WrappedConsole& console_;
  ApplianceService& service_;
};

}  // namespace console::routines
