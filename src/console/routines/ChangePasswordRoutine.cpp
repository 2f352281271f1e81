/*
 * Checks the existing password, collects a new one and hands it to the system's password command.
 * The steps run in a fixed order and each returns -1 to end the routine early, so the change
 * command is reached only with a password that was checked for length and typed twice alike.
 * Passwords are held as PasswordEntry and turned into UTF-8 only inside a SecretLines, which lives
 * just as long as the command that reads it.
 */
#include "console/routines/ChangePasswordRoutine.h"

#include <cstddef>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "console/routines/Prompts.h"
#include "console/system/AppliancePaths.h"
#include "console/text/Utf8.h"

namespace console::routines {
namespace {

// The shell it starts leaves at once, so the exit code tells whether su accepted the password.
constexpr const char* kCheckCommand = "/usr/bin/su zorvane-user -s /bin/bash -c exit";
constexpr const char* kChangeCommand = "sudo /usr/bin/passwd zorvane-user";
constexpr std::size_t kMinimumLength = 8;
constexpr int kMaximumEntries = 4;  // for the new password, and again for its re-entry

// The UTF-8 input lines of a command that carry a password. Each line is built in its final
// place (the vector never reallocates and no temporary string holds the text), and every line
// is wiped when the holder goes, also when the command throws.
class SecretLines {
 public:
  explicit SecretLines(std::size_t capacity) { lines_.reserve(capacity); }
  ~SecretLines() {
    for (auto& line : lines_) wipe(line);
  }
  SecretLines(const SecretLines&) = delete;
  SecretLines& operator=(const SecretLines&) = delete;

  void add(const PasswordEntry& entry) {
    // Growing past the reserve would move the strings, and a short one could leave its text behind
    // in the old storage, unwiped.
    if (lines_.size() == lines_.capacity()) throw std::logic_error("SecretLines is full");
    std::string& line = lines_.emplace_back();
    // The full length is reserved first, since growing during the conversion would leave partial
    // copies in freed memory.
    line.reserve(utf8Length(entry.view()));
    utf16ToUtf8(entry.view(), line);
  }

  [[nodiscard]] const std::vector<std::string>& lines() const { return lines_; }

 private:
  std::vector<std::string> lines_;
};

}  // namespace

ChangePasswordRoutine::ChangePasswordRoutine(WrappedConsole& console, ApplianceService& service)
    : console_(console), service_(service) {}

void ChangePasswordRoutine::execute() {
  console_.clearScreen();
  if (readCurrentPassword() == -1) return;
  if (readNewPassword() == -1) return;
  applyChanges();
}

std::int32_t ChangePasswordRoutine::readCurrentPassword() {
  const bool firstRunFinished = service_.readFromFile(AppliancePaths::kMarkerFile) == "1";
  while (true) {
    const PasswordEntry entry = console_.readPassword("Enter existing password: ");
    {
      // The inner scope wipes the line before the exit code is looked at or anything is printed.
      SecretLines input(1);
      input.add(entry);
      static_cast<void>(service_.runCommand(kCheckCommand, input.lines()));  // not shown
    }
    if (service_.getLastExitCode() == 0) return 0;
    if (firstRunFinished) return stopWith("Invalid password. The process will be aborted.");
    console_.println("BAD PASSWORD: The password is incorrect. Please try again...");
  }
}

std::int32_t ChangePasswordRoutine::readNewPassword() {
  PasswordEntry first;
  for (int rejected = 0;;) {
    first = console_.readPassword("Enter new password: ");
    if (validatePassword(first)) break;
    // Three short entries are each asked again; the fourth ends the routine. The re-entries below
    // count the same way, so the fourth mismatch prints the exhaustion message in place of "do not
    // match".
    if (++rejected == kMaximumEntries) {
      return stopWith("Have exhausted maximum number of retries for service");
    }
  }
  for (int reentries = 1;; ++reentries) {
    const PasswordEntry again = console_.readPassword("Re-enter new password: ");
    if (again == first) {
      newPassword_ = std::move(first);
      return 0;
    }
    if (reentries == kMaximumEntries) {
      return stopWith("Have exhausted maximum number of retries for service");
    }
    console_.println("Sorry, passwords do not match.");
  }
}

bool ChangePasswordRoutine::validatePassword(const PasswordEntry& entry) {
  if (entry.size() >= kMinimumLength) return true;
  console_.println("BAD PASSWORD: The password is shorter than 8 characters");
  return false;
}

void ChangePasswordRoutine::applyChanges() {
  if (!newPassword_) throw std::logic_error("no new password to apply");
  {
    SecretLines input(2);
    // The same line goes in twice because passwd asks for the new password and then for its
    // repetition.
    input.add(*newPassword_);
    input.add(*newPassword_);
    static_cast<void>(service_.runCommand(kChangeCommand, input.lines()));  // not shown
  }
  if (service_.getLastExitCode() != 0) {
    throw std::runtime_error("Failed to update password for zorvane-user");
  }
}

std::int32_t ChangePasswordRoutine::stopWith(const char* message) {
  console_.println(message);
  pause(console_);
  return -1;
}

}  // namespace console::routines
