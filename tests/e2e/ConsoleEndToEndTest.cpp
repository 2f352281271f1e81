// The built console, started on a real pseudo-terminal inside the sandboxed appliance.

#include <sys/resource.h>

#include <csignal>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SandboxedConsoleTest.h"
#include "console/routines/MainRoutine.h"
#include "support/CaseName.h"
#include "support/ChildProcess.h"
#include "support/Files.h"
#include "support/ScreenTexts.h"

namespace console::test {
namespace {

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

TEST_F(SandboxedConsoleTest, MissingMarkerReportsErrorAndExitsWith1) {
  start();

  EXPECT_EQ(terminal_.wait(kE2eTimeout), 1);
  EXPECT_NE(errors().find("Error reading from file"), std::string::npos) << errors();
  // The hook's line end, and nothing before it.
  EXPECT_EQ(terminal_.output(), "\n");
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
  EXPECT_EQ(terminal_.output().substr(shown), "\n");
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
