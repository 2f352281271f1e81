/*
 * Prepares a state folder, runs the console inside the sandbox on a pseudo-terminal and drives it
 * by waiting for prompts and typing replies. SetUp() writes the default state, a test may then add
 * or replace files, and start() launches the program on that folder. Afterwards log() and errors()
 * read back what the run left there.
 */
#include "SandboxedConsoleTest.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/Files.h"

namespace console::test {
namespace {

// Whether the sandbox can make its namespace here, asked of the sandbox itself so that the
// tests skip exactly where it would refuse to start.
bool mountNamespaceAllowed() {
  // A function-local static, so the script runs once per test process; any result but exit 0, even
  // a script that could not run, means skip.
  static const bool allowed =
      std::system((std::string("'") + SANDBOX_SCRIPT + "' --check >/dev/null 2>&1").c_str()) == 0;
  return allowed;
}

}  // namespace

void SandboxedConsoleTest::SetUp() {
  // GTEST_SKIP returns from SetUp() here, so no state is written and the test body does not run.
  if (!mountNamespaceAllowed()) {
    GTEST_SKIP() << "this machine allows no private mount namespace, which the sandbox needs";
  }
  writeFile(state_ / "config" / "password", std::string(kCurrentPassword) + "\n");
  writeFile(state_ / kInterfaceFile,
            "IPADDR=192.0.2.10\nNETMASK=255.255.255.0\nGATEWAY=192.0.2.1\n"
            "DNS1=192.0.2.53\nDNS2=198.51.100.53\n");
}

namespace {

std::vector<std::string> sandboxedWords(const std::filesystem::path& state,
                                        const std::vector<std::string>& launcher) {
  // Words after "--" form the command to run. The launcher precedes the console's path, so {"env",
  // "X=1"} gives env X=1 followed by the console.
  std::vector<std::string> words = {SANDBOX_SCRIPT, state.string(), "--service", STANDIN_SERVICE,
                                    "--"};
  words.insert(words.end(), launcher.begin(), launcher.end());
  words.emplace_back(CONSOLE_PROGRAM);
  return words;
}

}  // namespace

void SandboxedConsoleTest::start(const std::vector<std::string>& launcher) {
  // With output processing on, the terminal would turn each "\n" into "\r\n" and exact comparisons
  // would fail.
  terminal_.setOutputProcessing(false);
  terminal_.startProgram(sandboxedWords(state_, launcher), {}, (state_ / "stderr").string());
}

std::string SandboxedConsoleTest::shellCommand() const {
  std::string line;
  for (const std::string& word : sandboxedWords(state_, {})) {
    if (!line.empty()) line += ' ';
    line += "'" + word + "'";  // the paths hold no quote
  }
  return line;
}

void SandboxedConsoleTest::expect(const std::string& text) {
  terminal_.readUntil(text, kE2eTimeout);
}

void SandboxedConsoleTest::answer(const std::string& prompt, const std::string& line) {
  expect(prompt);
  terminal_.send(line + "\n");
}

void SandboxedConsoleTest::passFirstRunCheck() {
  answer("Start by setting the zorvane-user password. Press enter to continue...", "");
  answer("Enter existing password: ", kCurrentPassword);
  // This prompt is left unanswered, so the caller types the new password next.
  expect("Enter new password: ");
}

void SandboxedConsoleTest::exitFromMenu() {
  answer("Enter an option: ", "3");
  answer("Exit. Are you sure (Y/N) [N]: ", "y");
  EXPECT_EQ(terminal_.wait(kE2eTimeout), 0) << errors();
}

std::string SandboxedConsoleTest::log(const std::string& name) const {
  // The stand-ins append to their logs: one that never ran has left none.
  const std::filesystem::path path = state_ / "log" / name;
  return std::filesystem::exists(path) ? readFile(path) : "";
}

std::string SandboxedConsoleTest::errors() const { return readFile(state_ / "stderr"); }

}  // namespace console::test
