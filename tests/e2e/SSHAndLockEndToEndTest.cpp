// The unlisted menu words on the built console inside the sandboxed appliance: each screen
// from the menu prompt to the pause, byte for byte, and what the system commands and the
// control service received.

#include <chrono>
#include <cstddef>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "SandboxedConsoleTest.h"
#include "console/routines/MainRoutine.h"
#include "support/CaseName.h"
#include "support/Files.h"
#include "support/ScreenTexts.h"

namespace console::test {
namespace {

constexpr const char* kLockWord = "zorvane-user-account-lock-remove";
constexpr const char* kLockQuestion =
    "Remove account lock for zorvane-user, are you sure (Y/N) [N]: ";
// The request on the wire: the command word and one line feed, 33 bytes.
constexpr const char* kLockRequest = "zorvane-user-account-lock-remove\n";

struct WordCase {
  const char* name;
  const char* word;
  const char* answer;                                       // nullptr: the routine asks no question
  std::vector<std::pair<std::string, std::string>> config;  // files of STATE_DIR/config
  std::string screen;    // after the clear, up to and including the pause's text
  std::string commands;  // log/commands.log
  std::string control;   // log/control.log
};

// GoogleTest looks this name up to show a case in its messages.
// NOLINTNEXTLINE(readability-identifier-naming)
void PrintTo(const WordCase& wordCase, std::ostream* out) { *out << wordCase.name; }

class SSHAndLockEndToEndTest : public SandboxedConsoleTest,
                               public ::testing::WithParamInterface<WordCase> {};

TEST_P(SSHAndLockEndToEndTest, ShowsScreenPausesAndReturnsToMenu) {
  const WordCase& wordCase = GetParam();
  writeFile(state_ / kMarker, "1");
  for (const auto& [name, content] : wordCase.config) writeFile(state_ / "config" / name, content);
  start();
  expect("Enter an option: ");
  const std::size_t shown = terminal_.output().size();
  terminal_.send(std::string(wordCase.word) + "\n");
  if (wordCase.answer != nullptr) answer("(Y/N) [N]: ", wordCase.answer);
  expect("Press enter to continue...\n");

  // The typed word's echo, then the routine's own screen.
  EXPECT_EQ(terminal_.output().substr(shown),
            std::string(wordCase.word) + "\n" + kClear + wordCase.screen);
  const std::size_t paused = terminal_.output().size();
  terminal_.send("\n");
  exitFromMenu();
  // After the pause's echoed Enter, the information screen comes back.
  EXPECT_TRUE(terminal_.output().substr(paused).starts_with(std::string("\n") + kClear +
                                                            console::routines::MainRoutine::BANNER))
      << terminal_.output().substr(paused);
  EXPECT_EQ(log("commands.log"), wordCase.commands);
  EXPECT_EQ(log("control.log"), wordCase.control);
  EXPECT_EQ(errors(), "");
}

std::string status(const std::string& stateLine) {
  return "● sshd.service - OpenSSH server daemon\n"
         "     Loaded: loaded (/usr/lib/systemd/system/sshd.service; enabled)\n" +
         stateLine + "\n";
}

INSTANTIATE_TEST_SUITE_P(
    Words, SSHAndLockEndToEndTest,
    ::testing::Values(
        WordCase{"SSHOnYes",
                 "ssh-service-on",
                 "y",
                 {},
                 std::string("Turn SSH on. Are you sure (Y/N) [N]: y\n"
                             "Turning on SSH...done.\n") +
                     kPause,
                 "sudo /usr/bin/systemctl start sshd\nsystemctl start sshd\n",
                 ""},
        WordCase{"SSHOffYes",
                 "ssh-service-off",
                 "y",
                 {},
                 std::string("Turn SSH off. Are you sure (Y/N) [N]: y\n"
                             "Turning off SSH...done.\n") +
                     kPause,
                 "sudo /usr/bin/systemctl stop sshd\nsystemctl stop sshd\n",
                 ""},
        WordCase{"SSHOffNo",
                 "ssh-service-off",
                 "n",
                 {},
                 std::string("Turn SSH off. Are you sure (Y/N) [N]: n\n"
                             "No changes made...\n") +
                     kPause,
                 "",
                 ""},
        WordCase{"SSHStatusRunning",
                 "ssh-service-status",
                 nullptr,
                 {{"systemctl-status",
                   status("     Active: active (running) since Mon 2024-01-01 00:00:00 UTC")}},
                 std::string("SSH Service Status: ON\n") + kPause,
                 "systemctl status sshd\n",
                 ""},
        WordCase{"SSHStatusInactive",
                 "ssh-service-status",
                 nullptr,
                 {{"systemctl-status", status("     Active: inactive (dead)")},
                  {"systemctl-status-exit", "3\n"}},
                 std::string("SSH Service Status: OFF\n") + kPause,
                 "systemctl status sshd\n",
                 ""},
        WordCase{"LockRemoved",
                 kLockWord,
                 "y",
                 {},
                 std::string(kLockQuestion) + "y\nRemoving account lock... done.\n" + kPause,
                 "",
                 kLockRequest},
        WordCase{"LockServiceNotListening",
                 kLockWord,
                 "y",
                 {{"control", "dead"}},
                 std::string(kLockQuestion) +
                     "y\nRemoving account lock... failed.\n"
                     "Zorvane Managed service is not running. Please start the service and try "
                     "again.\n" +
                     kPause,
                 "",
                 ""},
        WordCase{"LockNoSocketFile",
                 kLockWord,
                 "y",
                 {{"control", "absent"}},
                 std::string(kLockQuestion) +
                     "y\nRemoving account lock... failed.\n"
                     "No such file or directory. Please check the Zorvane Managed logs.\n" +
                     kPause,
                 "",
                 ""},
        // The service's text is shown as it is: its percent signs are no format.
        WordCase{"LockServiceError",
                 kLockWord,
                 "y",
                 {{"control-reply", "{\"status\":\"error\",\"message\":\"100% locked %s\"}\n"}},
                 std::string(kLockQuestion) +
                     "y\nRemoving account lock... failed.\n100% locked %s\n" + kPause,
                 "",
                 kLockRequest},
        WordCase{"LockNo",
                 kLockWord,
                 "n",
                 {},
                 std::string(kLockQuestion) + "n\nNo changes made...\n" + kPause,
                 "",
                 ""}),
    caseName);

// The largest memory the process has held, from /proc; 0 when it cannot be read.
std::size_t peakMemory(pid_t pid) {
  const std::string status = readFile("/proc/" + std::to_string(pid) + "/status");
  const std::size_t at = status.find("VmHWM:");
  return at == std::string::npos ? 0 : std::stoul(status.substr(at + 6)) * 1024;
}

TEST_F(SandboxedConsoleTest, CommandWritingWithoutEndLeavesMemoryBounded) {
  writeFile(state_ / kMarker, "1");
  writeFile(state_ / "config" / "systemctl-status-endless", "");
  start();
  expect("Enter an option: ");
  terminal_.send("ssh-service-status\n");
  // The status command never ends; unbounded, the console would grow by hundreds of
  // megabytes a second meanwhile.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (log("commands.log").find("systemctl status sshd") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_NE(log("commands.log").find("systemctl status sshd"), std::string::npos);
  std::this_thread::sleep_for(std::chrono::seconds(3));
  ASSERT_EQ(readFile("/proc/" + std::to_string(terminal_.pid()) + "/comm"), "appliance-conso\n");
  const std::size_t peak = peakMemory(terminal_.pid());
  EXPECT_GT(peak, 0U);
  // Two streams of 16 MiB at most, with room for the program and a sanitizer's own needs.
  EXPECT_LT(peak, std::size_t{192} << 20);
}

}  // namespace
}  // namespace console::test
