// scripts/start as a newcomer runs it, on a real pseudo-terminal: the console and the stand-in
// service that this build made, in a build folder and a TMPDIR of the test's own, so that
// nothing is installed or built and nothing of the checkout's own build folder is touched.

#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/routines/MainRoutine.h"
#include "support/CaseName.h"
#include "support/Files.h"
#include "support/PseudoTerminal.h"
#include "support/ScreenTexts.h"
#include "support/TemporaryFolder.h"

namespace console::test {
namespace {

namespace fs = std::filesystem;

constexpr std::chrono::milliseconds kTimeout = std::chrono::seconds(20);
constexpr const char* kStartPassword = "Zorvane-Start-1";

std::set<std::string> entries(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

class QuickStartTest : public ::testing::Test {
 protected:
  QuickStartTest() {
    // What scripts/start looks for in a build folder, taken from this build.
    fs::create_directories(build_ / "tests" / "sandbox");
    fs::create_symlink(CONSOLE_PROGRAM, build_ / "appliance-console");
    fs::create_symlink(STANDIN_SERVICE, build_ / "tests" / "sandbox" / "zorvane-managed-standin");
    fs::create_directory(tmp_);
  }

  // Runs scripts/start with `options` on a new terminal; the terminal passes bytes through
  // unchanged, so the script's lines and the console's screens are compared as written.
  PseudoTerminal& start(const std::vector<std::string>& options) {
    terminals_.push_back(std::make_unique<PseudoTerminal>());
    PseudoTerminal& terminal = *terminals_.back();
    terminal.setOutputProcessing(false);
    std::vector<std::string> argv = {START_SCRIPT, "--prebuilt", build_.string()};
    argv.insert(argv.end(), options.begin(), options.end());
    terminal.startProgram(argv, {"TMPDIR=" + tmp_.string()});
    return terminal;
  }

  static void answer(PseudoTerminal& terminal, const std::string& prompt, const std::string& line) {
    terminal.readUntil(prompt, kTimeout);
    terminal.send(line + "\n");
  }

  static void exitFromMenu(PseudoTerminal& terminal) {
    answer(terminal, kMenuPrompt, "3");
    answer(terminal, "Exit. Are you sure (Y/N) [N]: ", "y");
    EXPECT_EQ(terminal.wait(kTimeout), 0) << terminal.output();
  }

  [[nodiscard]] std::string stateLine() const {
    return "Sandbox state: " + state_.string() + " (what the stand-ins received is in " +
           state_.string() + "/log)\n";
  }

  TemporaryFolder folder_;
  fs::path build_ = fs::path(folder_.path()) / "build";
  fs::path tmp_ = fs::path(folder_.path()) / "tmp";
  fs::path state_ = build_ / "quickstart-state";
  std::vector<std::unique_ptr<PseudoTerminal>> terminals_;
};

TEST_F(QuickStartTest, FirstRunThenSSHOffShowsOff) {
  PseudoTerminal& terminal = start({});
  answer(terminal, "Start by setting the zorvane-user password. Press enter to continue...", "");
  answer(terminal, "Enter existing password: ", kStartPassword);
  answer(terminal, "Enter new password: ", "Quick-Start-2");
  answer(terminal, "Re-enter new password: ", "Quick-Start-2");
  answer(terminal, kMenuPrompt, "ssh-service-off");
  answer(terminal, "Turn SSH off. Are you sure (Y/N) [N]: ", "y");
  answer(terminal, kPausePrompt, "");
  answer(terminal, kMenuPrompt, "ssh-service-status");
  terminal.readUntil(std::string(kClear) + "SSH Service Status: OFF\n", kTimeout);
  answer(terminal, kPausePrompt, "");
  exitFromMenu(terminal);

  EXPECT_EQ(readFile(state_ / "appliance" / "initial-setup-complete"), "1");
  EXPECT_EQ(readFile(state_ / "config" / "password"), "Quick-Start-2");
  const std::string commands = readFile(state_ / "log" / "commands.log");
  EXPECT_NE(commands.find("systemctl stop sshd\nsystemctl status sshd\n"), std::string::npos)
      << commands;
}

TEST_F(QuickStartTest, FirstRunDoneOptionStartsAtTheInformationScreen) {
  PseudoTerminal& terminal = start({"--first-run-done"});
  const std::string shown = terminal.readUntil("3) Exit\n", kTimeout);
  EXPECT_NE(shown.find(std::string(kClear) + routines::MainRoutine::BANNER +
                       "\n\nAdministration Panel URL:    https://192.168.1.50:8443\n"),
            std::string::npos)
      << shown;
  EXPECT_EQ(shown.find("Start by setting"), std::string::npos) << shown;
  exitFromMenu(terminal);
  EXPECT_EQ(readFile(state_ / "appliance" / "initial-setup-complete"), "1");
}

struct Ending {
  const char* name;
  const char* keys;  // typed at the menu prompt
  int status;        // the script's, which is the console's
};

// GoogleTest looks this name up to show a case in its messages.
// NOLINTNEXTLINE(readability-identifier-naming)
void PrintTo(const Ending& ending, std::ostream* out) { *out << ending.name; }

class QuickStartEndingTest : public QuickStartTest, public ::testing::WithParamInterface<Ending> {};

// The console's first clear would wipe the path at once, so it comes after the console's last
// byte, however the console ended.
TEST_P(QuickStartEndingTest, PrintsTheStateFolderAfterTheConsoleHasEnded) {
  PseudoTerminal& terminal = start({"--first-run-done"});
  terminal.readUntil(kMenuPrompt, kTimeout);
  terminal.send(GetParam().keys);
  EXPECT_EQ(terminal.wait(kTimeout), GetParam().status);
  const std::string& output = terminal.output();
  EXPECT_TRUE(output.ends_with(stateLine())) << output;
  EXPECT_EQ(output.find("Sandbox state: "), output.size() - stateLine().size()) << output;
  EXPECT_TRUE(fs::is_directory(state_ / "log"));
}

INSTANTIATE_TEST_SUITE_P(Endings, QuickStartEndingTest,
                         ::testing::Values(Ending{"ExitConfirmed", "3\ny\n", 0},
                                           Ending{"EndOfInputAtTheMenu", "\x04", 0},
                                           Ending{"Interrupt", "\x03", 128 + SIGINT}),
                         caseName);

TEST_F(QuickStartTest, EveryStartMakesTheOneStateFolderAfresh) {
  PseudoTerminal& first = start({"--first-run-done"});
  answer(first, kMenuPrompt, "ssh-service-off");
  answer(first, "(Y/N) [N]: ", "y");
  answer(first, kPausePrompt, "");
  exitFromMenu(first);
  const std::set<std::string> built = {"appliance-console", "tests", "quickstart-state"};
  EXPECT_EQ(entries(build_), built);
  writeFile(state_ / "left-over", "from the first start");

  PseudoTerminal& second = start({"--first-run-done"});
  answer(second, kMenuPrompt, "ssh-service-status");
  second.readUntil("SSH Service Status: ON\n", kTimeout);
  answer(second, kPausePrompt, "");
  exitFromMenu(second);
  EXPECT_EQ(entries(build_), built);
  EXPECT_FALSE(fs::exists(state_ / "left-over"));
  EXPECT_EQ(readFile(state_ / "log" / "commands.log"), "systemctl status sshd\n");
  EXPECT_TRUE(fs::is_empty(tmp_)) << "the starts left something in TMPDIR";
}

// A second start of the same build folder would wipe the state under the running console.
TEST_F(QuickStartTest, SecondStartWhileOneRunsIsRefused) {
  PseudoTerminal& running = start({"--first-run-done"});
  running.readUntil(kMenuPrompt, kTimeout);

  PseudoTerminal& second = start({"--first-run-done"});
  EXPECT_EQ(second.wait(kTimeout), 2);
  EXPECT_NE(second.output().find("scripts/start: another start is using " + state_.string() +
                                 "; end that console first"),
            std::string::npos)
      << second.output();

  running.send("ssh-service-status\n");
  running.readUntil("SSH Service Status: ON\n", kTimeout);
  answer(running, kPausePrompt, "");
  exitFromMenu(running);
}

}  // namespace
}  // namespace console::test

// CTest counts exit 77 as skipped: the sandbox needs a private mount namespace, and
// run-sandbox has already said on standard error why none can be made here.
int main(int argc, char** argv) {
  const int checked = std::system(SANDBOX_SCRIPT " --check");
  if (WIFEXITED(checked) && WEXITSTATUS(checked) == 2) {
    std::cout << "skipped: no private mount namespace can be made here\n";
    return 77;
  }
  if (checked != 0) {
    std::cerr << SANDBOX_SCRIPT " --check did not run\n";
    return 1;
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
