#pragma once

#include <cstdint>
#include <optional>

#include "console/system/ApplianceService.h"
#include "console/terminal/PasswordEntry.h"
#include "console/terminal/WrappedConsole.h"

namespace console::routines {

// Sets a new password for zorvane-user: the existing password first, then the new one twice.
// Passwords leave it only as input lines of the check and change commands.
class ChangePasswordRoutine {
 public:
  ChangePasswordRoutine(WrappedConsole& console, ApplianceService& service);

  // Clears the screen and runs the steps below; prints nothing after a successful change.
  // Throws "Failed to update password for zorvane-user" when the change command fails, and
  // passes on the gateway's errors and EndOfInputException; no command runs after either.
  void execute();

 private:
  // 0 once the check command accepts the existing password; -1 after the abort message and a
  // pause. Wrong entries are asked again without limit until the first run has finished
  // (the marker, read once here, holds exactly "1"); after that one wrong entry aborts.
  std::int32_t readCurrentPassword();
  // 0 with `newPassword_` set once an accepted entry is re-entered alike; -1 after the
  // exhaustion message and a pause, when four entries were too short or four re-entries
  // differed.
  std::int32_t readNewPassword();
  // True for 8 code units or more; otherwise prints the complaint and gives false.
  bool validatePassword(const PasswordEntry& entry);
  // Runs the change command with `newPassword_` twice; throws when it does not exit with 0.
  void applyChanges();
  // The message, an empty line, "Press enter to continue..." and a line read; gives -1.
  std::int32_t stopWith(const char* message);

  WrappedConsole& console_;
  ApplianceService& service_;
  std::optional<PasswordEntry> newPassword_;
};

}  // namespace console::routines
