#pragma once

#include "console/system/ApplianceService.h"
#include "console/terminal/WrappedConsole.h"

namespace console::routines {

// Turns the SSH service off after a yes/no question.
class SSHOffRoutine {
 public:
  SSHOffRoutine(WrappedConsole& console, ApplianceService& service);
  // Asks, stops sshd on "Y" or "y" and reports "done.", then pauses. Errors are not caught.
  void execute();

 private:
  // Runs "sudo /usr/bin/systemctl stop sshd"; returns once it has ended.
  void disableSSH();

  WrappedConsole& console_;
  ApplianceService& service_;
};

}  // namespace console::routines
