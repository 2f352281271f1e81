#pragma once

#include "console/system/ApplianceService.h"
#include "console/terminal/WrappedConsole.h"

namespace console::routines {

// Turns the SSH service on after a yes/no question.
class SSHOnRoutine {
 public:
  SSHOnRoutine(WrappedConsole& console, ApplianceService& service);
  // Asks, starts sshd on "Y" or "y" and reports "done.", then pauses. Errors are not caught.
  void execute();

 private:
  // Runs "sudo /usr/bin/systemctl start sshd"; returns once it has ended.
  void enableSSH();

  WrappedConsole& console_;
  ApplianceService& service_;
};

}  // namespace console::routines
