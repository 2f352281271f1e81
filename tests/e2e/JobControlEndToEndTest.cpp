// The built console run as a job of an interactive shell on a real pseudo-terminal, inside the
// sandboxed appliance: stopped and continued at a password prompt, and killed while stopped.

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "SandboxedConsoleTest.h"
#include "support/CaseName.h"
#include "support/Files.h"

namespace console::test {
namespace {

using namespace std::chrono_literals;

constexpr const char* kShellPrompt = "shell$ ";
constexpr const char* kStopKey = "\x1a";  // Ctrl-Z

struct ShellCase {
  const char* name;
  std::vector<std::string> shell;
  // Typed at the shell once the console has stopped; the last one brings it back.
  std::vector<std::string> commands;
};

// gtest looks this name up to print a case in its messages.
// NOLINTNEXTLINE(readability-identifier-naming)
void PrintTo(const ShellCase& shellCase, std::ostream* out) { *out << shellCase.name; }

std::vector<std::string> bash() { return {"bash", "--norc", "--noprofile", "--noediting", "-i"}; }
std::vector<std::string> dash() { return {"dash", "-i"}; }

class JobControlTest : public SandboxedConsoleTest {
 protected:
  // Starts `shell` on the terminal and runs the sandboxed console in it as a foreground job,
  // up to the first-run check's prompt for the existing password.
  void startInShell(const std::vector<std::string>& shell) {
    writeFile(state_ / kMarker, "0");
    terminal_.setOutputProcessing(false);
    terminal_.startProgram(shell, {"PS1=" + std::string(kShellPrompt), "ENV=/dev/null"});
    expect(kShellPrompt);
    terminal_.send(shellCommand() + "\n");
    answer("Start by setting the zorvane-user password. Press enter to continue...", "");
    expect("Enter existing password: ");
  }

  // The state letter of the console in the shell's session: R, S, T (stopped), Z (ended, not
  // yet reaped by the shell); none once it is reaped.
  [[nodiscard]] std::optional<char> consoleState() const {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
      const std::string name = entry.path().filename();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      std::ifstream file(entry.path() / "stat");  // gone meanwhile: stays empty
      const std::string stat((std::istreambuf_iterator<char>(file)),
                             std::istreambuf_iterator<char>());
      // pid (comm) state ppid pgrp session ...; comm is cut to 15 bytes.
      const std::size_t nameEnd = stat.rfind(") ");
      if (nameEnd == std::string::npos || stat.find("(appliance-conso)") == std::string::npos) {
        continue;
      }
      std::istringstream fields(stat.substr(nameEnd + 2));
      char state = 0;
      long parent = 0;
      long group = 0;
      long session = 0;
      fields >> state >> parent >> group >> session;
      if (session == terminal_.pid()) return state;
    }
    return std::nullopt;
  }

  // Waits until consoleState() is one of `states` (none: reaped); returns whether it came to
  // that.
  bool consoleBecomes(const std::vector<std::optional<char>>& states) {
    const auto deadline = std::chrono::steady_clock::now() + kE2eTimeout;
    while (std::find(states.begin(), states.end(), consoleState()) == states.end()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(10ms);
    }
    return true;
  }

  // Waits until the terminal's echo is `on`; returns whether it came to that.
  bool echoBecomes(bool on) {
    const auto deadline = std::chrono::steady_clock::now() + kE2eTimeout;
    while (terminal_.echoOn() != on) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(10ms);
    }
    return true;
  }

  // Stops the console with the keyboard's stop key and waits for the shell's prompt.
  void stopConsole() {
    terminal_.send(kStopKey);
    expect(kShellPrompt);
    EXPECT_TRUE(consoleBecomes({'T'})) << terminal_.output();
  }

  // Ends the shell once it shows its prompt; expects status 0.
  void exitShell() {
    expect(kShellPrompt);
    terminal_.send("exit\n");
    EXPECT_EQ(terminal_.wait(kE2eTimeout), 0);
  }
};

class StopAtPasswordTest : public JobControlTest,
                           public ::testing::WithParamInterface<ShellCase> {};

TEST_P(StopAtPasswordTest, EchoIsOnWhileStoppedAndOffAgainWhenTheEntryGoesOn) {
  startInShell(GetParam().shell);
  ASSERT_FALSE(terminal_.echoOn());

  stopConsole();
  EXPECT_TRUE(terminal_.echoOn()) << "stopped at the prompt";
  for (std::size_t i = 0; i + 1 < GetParam().commands.size(); ++i) {
    terminal_.send(GetParam().commands[i] + "\n");
    expect(kShellPrompt);
    // In the background the entry's read stops the console again; echo stays on meanwhile.
    EXPECT_TRUE(consoleBecomes({'T'})) << "after " << GetParam().commands[i];
    EXPECT_TRUE(terminal_.echoOn()) << "after " << GetParam().commands[i];
  }
  terminal_.send(GetParam().commands.back() + "\n");
  ASSERT_TRUE(echoBecomes(false)) << terminal_.output();
  const std::size_t continued = terminal_.output().size();

  // The entry goes on where it stopped, and what is typed now is not shown.
  terminal_.send(std::string(kCurrentPassword) + "\n");
  expect("Enter new password: ");
  EXPECT_EQ(terminal_.output().find(kCurrentPassword, continued), std::string::npos)
      << terminal_.output().substr(continued);
  EXPECT_EQ(log("su.input"), std::string(kCurrentPassword) + "\n");
  terminal_.send(std::string(kNewPassword) + "\n");
  answer("Re-enter new password: ", kNewPassword);
  answer("Enter an option: ", "3");
  answer("Exit. Are you sure (Y/N) [N]: ", "y");
  exitShell();
  EXPECT_TRUE(terminal_.echoOn());
  EXPECT_EQ(readFile(state_ / kMarker), "1");
}

INSTANTIATE_TEST_SUITE_P(
    Shells, StopAtPasswordTest,
    ::testing::Values(ShellCase{"BashForeground", bash(), {"fg"}},
                      // dash hands the terminal back as the job left it.
                      ShellCase{"DashForeground", dash(), {"fg"}},
                      ShellCase{"DashBackgroundThenForeground", dash(), {"bg", "fg"}}),
    caseName);

// bash's kill continues a stopped job after the signal; the console ends in the background.
TEST_F(JobControlTest, KillWhileStoppedAtPasswordEndsTheConsole) {
  startInShell(bash());
  stopConsole();
  terminal_.send("kill %1\n");
  EXPECT_TRUE(consoleBecomes({'Z', std::nullopt})) << "state " << consoleState().value_or('-');
  EXPECT_TRUE(terminal_.echoOn());
  EXPECT_EQ(readFile(state_ / kMarker), "0");
  exitShell();
}

}  // namespace
}  // namespace console::test
