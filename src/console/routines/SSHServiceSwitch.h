#pragma once

#include <functional>
#include <string_view>

#include "console/system/ApplianceService.h"
#include "console/terminal/WrappedConsole.h"

namespace console::routines {

// The shape that turning SSH on and turning it off share; each routine gives its own texts and
// command line. It holds no references, so the routines keep only their console and gateway.
class SSHServiceSwitch {
 public:
  constexpr SSHServiceSwitch(std::string_view question, std::string_view progress,
                             std::string_view commandLine)
      : question_(question), progress_(progress), commandLine_(commandLine) {}

  // Clears the screen and asks the question. On "Y" or "y" prints the progress text, calls
  // `change` and completes the line with "done." whatever the command did; on any other
  // answer prints "No changes made...". Then pauses. Errors of `change` and end of input pass
  // through.
  void run(WrappedConsole& console, const std::function<void()>& change) const;
  // Runs the command line with no input lines and waits for it; its output and exit status
  // are not looked at. Throws "Error running command" when it cannot be run.
  void runCommand(ApplianceService& service) const;

 private:
  std::string_view question_;
  std::string_view progress_;
  std::string_view commandLine_;
};

}  // namespace console::routines
