// The built console, started on a real pseudo-terminal inside the sandboxed appliance.

#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SandboxedConsoleTest.h"
#include "console/routines/MainRoutine.h"
#include "console/system/AppliancePaths.h"
#include "support/CaseName.h"
#include "support/ChildProcess.h"
#include "support/Files.h"
#include "support/ScreenTexts.h"

namespace console::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(ConsoleEndToEndTest, WithoutTerminalExitsWith2AndSaysWhy) {
  // Arguments change nothing.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{}, std::vector<std::string>{"--help"}}) {
    std::vector<std::string> argv = {CONSOLE_PROGRAM};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // Its standard input is an empty pipe: the console must not wait for input anyway.
    const ProgramRun run = runProgram(argv);
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.standardError, "setup must be run from an interactive terminal.\n");
    EXPECT_EQ(run.standardOutput, "");
  }
}

TEST_F(SandboxedConsoleTest, FirstRunSetsPasswordWritesMarkerAndExits) {
  writeFile(state_ / kMarker, "0");
  start();
  passFirstRunCheck();
  terminal_.send(std::string(kNewPassword) + "\n");
  answer("Re-enter new password: ", kNewPassword);
  answer("Enter an option: ", "3");
  answer("Exit. Are you sure (Y/N) [N]: ", "y");

  EXPECT_EQ(terminal_.wait(kE2eTimeout), 0) << errors();
  EXPECT_EQ(readFile(state_ / kMarker), "1");
  EXPECT_EQ(log("su.input"), std::string(kCurrentPassword) + "\n");
  EXPECT_EQ(log("passwd.input"), std::string(kNewPassword) + "\n" + kNewPassword + "\n");
  // Nothing follows the answer: no hook line end, no further screen.
  const std::string output = terminal_.output();
  EXPECT_TRUE(output.ends_with("Exit. Are you sure (Y/N) [N]: y\n")) << output;
  EXPECT_EQ(errors(), "");
}

TEST_F(SandboxedConsoleTest, EndOfInputAtMenuEndsLineAndExitsWith0) {
  writeFile(state_ / kMarker, "1");
  start();
  expect("Enter an option: ");
  const std::size_t shown = terminal_.output().size();
  terminal_.send("\x04");

  EXPECT_EQ(terminal_.wait(kE2eTimeout), 0) << errors();
  EXPECT_EQ(terminal_.output().substr(shown), "\n");
  EXPECT_EQ(errors(), "");
}

// An appliance file that cannot be read as one: missing, or a FIFO that no one writes to.
struct UnreadableCase {
  const char* name;
  bool markerDone;      // the marker holds "1": the interface file is read at the menu
  const char* missing;  // in STATE_DIR; nullptr: none
  const char* fifo;     // in STATE_DIR; nullptr: none
  std::string report;   // standard error
};

// GoogleTest looks this name up to show a case in its messages.
// NOLINTNEXTLINE(readability-identifier-naming)
void PrintTo(const UnreadableCase& c, std::ostream* out) { *out << c.name; }

class UnreadableFileTest : public SandboxedConsoleTest,
                           public ::testing::WithParamInterface<UnreadableCase> {};

TEST_P(UnreadableFileTest, ReportsTheFileAndExitsWith1AtOnce) {
  const UnreadableCase& c = GetParam();
  if (c.markerDone) writeFile(state_ / kMarker, "1");
  if (c.missing != nullptr) fs::remove(state_ / c.missing);
  if (c.fifo != nullptr) {
    fs::remove(state_ / c.fifo);
    fs::create_directories((state_ / c.fifo).parent_path());
    ASSERT_EQ(mkfifo((state_ / c.fifo).c_str(), 0644), 0);
  }
  const auto started = std::chrono::steady_clock::now();
  start();

  // A FIFO never blocks the console's start-up: no Ctrl-C needed.
  EXPECT_EQ(terminal_.wait(kE2eTimeout), 1);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
  EXPECT_EQ(errors(), c.report);
  if (!c.markerDone) {
    // The hook's line end, and nothing before it.
    EXPECT_EQ(terminal_.output(), "\n");
  }
}

constexpr const char* kMarkerPath = console::AppliancePaths::kMarkerFile;
constexpr const char* kInterfacePath = console::AppliancePaths::kInterfaceFile;

INSTANTIATE_TEST_SUITE_P(
    Files, UnreadableFileTest,
    ::testing::Values(UnreadableCase{"MissingMarker", false, kMarker, nullptr,
                                     std::string("Error reading from file\nopen ") + kMarkerPath +
                                         ": No such file or directory\n"},
                      UnreadableCase{"MarkerFifo", false, nullptr, kMarker,
                                     std::string("Error reading from file\nopen ") + kMarkerPath +
                                         ": not a regular file but a FIFO\n"},
                      UnreadableCase{"MissingInterfaceFile", true, kInterfaceFile, nullptr,
                                     std::string("Error reading from file\nopen ") +
                                         kInterfacePath + ": No such file or directory\n"},
                      UnreadableCase{"InterfaceFileFifo", true, nullptr, kInterfaceFile,
                                     std::string("Error reading from file\nopen ") +
                                         kInterfacePath + ": not a regular file but a FIFO\n"}),
    caseName);

TEST_F(SandboxedConsoleTest, FirstRunWritesAMarkerThatIsAMountPoint) {
  writeFile(state_ / kMarker, "0");
  writeFile(state_ / "config" / "mount-points", std::string(kMarkerPath) + "\n");
  start();
  passFirstRunCheck();
  terminal_.send(std::string(kNewPassword) + "\n");
  answer("Re-enter new password: ", kNewPassword);
  exitFromMenu();
  EXPECT_EQ(readFile(state_ / kMarker), "1");
  EXPECT_EQ(errors(), "");
}

TEST_F(SandboxedConsoleTest, FailingPasswdReportsErrorAndLeavesMarker) {
  writeFile(state_ / kMarker, "0");
  writeFile(state_ / "config" / "passwd-exit", "1\n");
  start();
  passFirstRunCheck();
  terminal_.send(std::string(kNewPassword) + "\n");
  answer("Re-enter new password: ", kNewPassword);

  EXPECT_EQ(terminal_.wait(kE2eTimeout), 1);
  EXPECT_NE(errors().find("Failed to update password for zorvane-user"), std::string::npos)
      << errors();
  // After the hidden entry's line feed, the shutdown hook's line end.
  EXPECT_TRUE(terminal_.output().ends_with("Re-enter new password: \n\n")) << terminal_.output();
  EXPECT_EQ(readFile(state_ / kMarker), "0");
}

TEST_F(SandboxedConsoleTest, InformationScreenShowsExactBytes) {
  writeFile(state_ / kMarker, "1");
  start();
  expect("Enter an option: ");

  const std::string screen = std::string(kClear) + console::routines::MainRoutine::BANNER +
                             "\n"
                             "\n"
                             "Administration Panel URL:    https://192.0.2.10:8443\n"
                             "IP Address:                  192.0.2.10\n"
                             "Subnet Mask:                 255.255.255.0\n"
                             "Gateway IP Address:          192.0.2.1\n"
                             "DNS 1:                       192.0.2.53\n"
                             "DNS 2:                       198.51.100.53\n"
                             "\n"
                             "1) Configure Network\n"
                             "2) Reset zorvane-user password\n"
                             "3) Exit\n"
                             "\n"
                             "Enter an option: ";
  EXPECT_EQ(terminal_.output(), screen);
  terminal_.send("3\n");
  answer("Exit. Are you sure (Y/N) [N]: ", "Y");
  EXPECT_EQ(terminal_.wait(kE2eTimeout), 0) << errors();
}

// A signal at the hidden entry: by its key on the terminal, or sent by another process.
struct SignalCase {
  const char* name;
  int signalNumber;
  const char* key;  // nullptr: sent with kill(2)
};

// GoogleTest looks this name up to show a case in its messages.
// NOLINTNEXTLINE(readability-identifier-naming)
void PrintTo(const SignalCase& signalCase, std::ostream* out) { *out << signalCase.name; }

class SignalAtPasswordTest : public SandboxedConsoleTest,
                             public ::testing::WithParamInterface<SignalCase> {};

TEST_P(SignalAtPasswordTest, RestoresEchoEndsLineAndEndsBySignal) {
  // SIGQUIT would leave a core file; the started program inherits the limit.
  const rlimit noCore{0, 0};
  ASSERT_EQ(setrlimit(RLIMIT_CORE, &noCore), 0);
  writeFile(state_ / kMarker, "0");
  start();
  passFirstRunCheck();
  ASSERT_FALSE(terminal_.echoOn());
  const std::size_t shown = terminal_.output().size();
  if (GetParam().key != nullptr) {
    terminal_.send(GetParam().key);
  } else {
    ASSERT_EQ(kill(terminal_.pid(), GetParam().signalNumber), 0);
  }

  const int status = terminal_.wait(kE2eTimeout);
  EXPECT_EQ(status, 128 + GetParam().signalNumber);
  EXPECT_TRUE(terminal_.echoOn());
  // The hook's line end, so that the shell's prompt starts on a fresh line.
  std::string after = terminal_.output().substr(shown);
  if (GetParam().key != nullptr) {
    // The terminal echoes a signal key after it has sent the signal, and only with echo on: when
    // the handler has switched echo back on by then, the key shows as "^C" or "^\".
    const std::string echoedKey{'^', static_cast<char>(GetParam().key[0] ^ 0x40)};
    if (const std::size_t at = after.find(echoedKey); at != std::string::npos) {
      after.erase(at, echoedKey.size());
    }
  }
  EXPECT_EQ(after, "\n");
  EXPECT_EQ(readFile(state_ / kMarker), "0");
}

INSTANTIATE_TEST_SUITE_P(
    Signals, SignalAtPasswordTest,
    ::testing::Values(SignalCase{"InterruptKey", SIGINT, "\x03"},
                      SignalCase{"QuitKey", SIGQUIT, "\x1c"}, SignalCase{"Term", SIGTERM, nullptr},
                      SignalCase{"Hangup", SIGHUP, nullptr}, SignalCase{"Alarm", SIGALRM, nullptr},
                      SignalCase{"User1", SIGUSR1, nullptr}, SignalCase{"User2", SIGUSR2, nullptr}),
    caseName);

}  // namespace
}  // namespace console::test
