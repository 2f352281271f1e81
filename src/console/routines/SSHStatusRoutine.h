#pragma once

#include <string>

#include "console/system/ApplianceService.h"
#include "console/terminal/WrappedConsole.h"

namespace console::routines {

// Shows whether the SSH service is running.
class SSHStatusRoutine {
 public:
  SSHStatusRoutine(WrappedConsole& console, ApplianceService& service);
  // Clears the screen, prints "SSH Service Status: ON" or "... OFF", then pauses. Errors are
  // not caught.
  void execute();

 private:
  // Runs "/usr/bin/systemctl status sshd" and returns "ON" when the third line of the text it
  // returns contains "active: active (running)" in any letter case, else "OFF".
  std::string getSSHStatus();

  WrappedConsole& console_;
  ApplianceService& service_;
};

}  // namespace console::routines
