// The built console started on a real pseudo-terminal inside the sandboxed appliance the way a
// careless parent would start it: a non-blocking or vanishing terminal, descriptors left open;
// and what a typed password leaves in its memory.

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SandboxedConsoleTest.h"
#include "support/Files.h"

namespace console::test {
namespace {

class InheritedStateTest : public SandboxedConsoleTest {
 protected:
  // The password change of the first run, answered prompt by prompt; ends at the menu.
  void changePassword() {
    passFirstRunCheck();
    terminal_.send(std::string(kNewPassword) + "\n");
    answer("Re-enter new password: ", kNewPassword);
    expect("Enter an option: ");
  }
};

TEST_F(InheritedStateTest, NonBlockingStandardInputIsWaitedOn) {
  writeFile(state_ / kMarker, "0");
  // Standard input, output and error share this open terminal, as a shell's do.
  const int flags = fcntl(terminal_.slave(), F_GETFL);
  ASSERT_EQ(fcntl(terminal_.slave(), F_SETFL, flags | O_NONBLOCK), 0);
  start();
  changePassword();
  terminal_.send("3\n");
  answer("Exit. Are you sure (Y/N) [N]: ", "y");

  EXPECT_EQ(terminal_.wait(kE2eTimeout), 0) << errors();
  EXPECT_EQ(errors(), "");
  EXPECT_EQ(log("passwd.input"), std::string(kNewPassword) + "\n" + kNewPassword + "\n");
}

TEST_F(InheritedStateTest, ClosedTerminalIsTheEndOfInput) {
  writeFile(state_ / kMarker, "1");
  start({"env", "--ignore-signal=HUP"});
  expect("Enter an option: ");
  terminal_.hangUp();

  EXPECT_EQ(terminal_.wait(kE2eTimeout), 0) << errors();
  EXPECT_EQ(errors(), "");
}

TEST_F(InheritedStateTest, CommandsGetOnlyTheirThreePipes) {
  writeFile(state_ / kMarker, "0");
  // Left open across exec by the parent, as a careless one does.
  constexpr int kLeftOpen = 200;
  const int file = open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(file, 0);
  ASSERT_EQ(dup2(file, kLeftOpen), kLeftOpen);
  close(file);
  start();
  close(kLeftOpen);
  changePassword();
  terminal_.send("3\n");
  answer("Exit. Are you sure (Y/N) [N]: ", "y");

  EXPECT_EQ(terminal_.wait(kE2eTimeout), 0) << errors();
  // The one command run through sudo: passwd.
  EXPECT_EQ(log("sudo.fds"), "0 1 2 3\n");
}

// Every readable mapping of process `pid`, one after another. A mapping larger than 1 GiB is
// a reservation (a sanitizer's shadow), not data, and is skipped.
std::string readMemory(pid_t pid) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  const int memory = open(("/proc/" + std::to_string(pid) + "/mem").c_str(), O_RDONLY | O_CLOEXEC);
  if (memory < 0) return {};
  std::string content;
  std::string line;
  while (std::getline(maps, line)) {
    std::istringstream fields(line);
    std::string range;
    std::string permissions;
    fields >> range >> permissions;
    if (permissions.empty() || permissions[0] != 'r') continue;
    const std::size_t dash = range.find('-');
    const auto start = std::stoull(range.substr(0, dash), nullptr, 16);
    const auto end = std::stoull(range.substr(dash + 1), nullptr, 16);
    if (end - start > (std::uint64_t{1} << 30)) continue;
    std::string region(end - start, '\0');
    const ssize_t got = pread(memory, region.data(), region.size(), static_cast<off_t>(start));
    if (got > 0) content.append(region.data(), static_cast<std::size_t>(got));
  }
  close(memory);
  return content;
}

std::string utf16le(const std::string& ascii) {
  std::string units;
  for (const char c : ascii) {
    units.push_back(c);
    units.push_back('\0');
  }
  return units;
}

TEST_F(InheritedStateTest, NoTypedPasswordIsLeftInMemoryWithLineEditingOff) {
  writeFile(state_ / kMarker, "1");
  termios settings = terminal_.attributes();
  settings.c_lflag &= ~static_cast<tcflag_t>(ICANON);
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  terminal_.setAttributes(settings);
  start();
  expect("Enter an option: ");
  // The choice and the three entries in one read: the passwords wait in the console's own
  // buffer, and go through every step from the read to the commands' input.
  terminal_.send("2\n" + std::string(kCurrentPassword) + "\n" + kNewPassword + "\n" + kNewPassword +
                 "\n");
  expect("Enter an option: ");
  ASSERT_EQ(log("passwd.input"), std::string(kNewPassword) + "\n" + kNewPassword + "\n");

  const std::string memory = readMemory(terminal_.pid());
  ASSERT_NE(memory.find("Enter an option: "), std::string::npos) << "the scan reads the console";
  for (const std::string password : {kCurrentPassword, kNewPassword}) {
    EXPECT_EQ(memory.find(password), std::string::npos) << password << " as UTF-8";
    EXPECT_EQ(memory.find(utf16le(password)), std::string::npos) << password << " as UTF-16";
  }
  terminal_.send("3");
  answer("Exit. Are you sure (Y/N) [N]: ", "y");
  EXPECT_EQ(terminal_.wait(kE2eTimeout), 0) << errors();
}

}  // namespace
}  // namespace console::test
