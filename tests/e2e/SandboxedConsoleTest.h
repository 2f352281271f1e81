#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/PseudoTerminal.h"
#include "support/TemporaryFolder.h"

namespace console::test {

inline constexpr std::chrono::milliseconds kE2eTimeout = std::chrono::seconds(20);
inline constexpr const char* kMarker = "appliance/initial-setup-complete";
inline constexpr const char* kInterfaceFile = "network-scripts/ifcfg-eth0";
inline constexpr const char* kCurrentPassword = "old-secret";
inline constexpr const char* kNewPassword = "new-secret-1";

// A sandboxed appliance in a fresh state folder (tests/sandbox/README.md tells its layout),
// and the built console running in it on a pseudo-terminal. Skips where no private mount
// namespace can be made.
class SandboxedConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override;

  // Starts the console; the terminal passes its bytes through unchanged, so that the tests
  // compare exactly what the console wrote. `launcher`, when given, runs the console the way
  // a parent would start it (for example {"env", "--ignore-signal=CHLD"}).
  void start(const std::vector<std::string>& launcher = {});
  // The sandboxed console as a command line for a shell to run.
  [[nodiscard]] std::string shellCommand() const;
  // Waits for `text` on the terminal; throws, failing the test, when it does not come.
  void expect(const std::string& text);
  // Waits for `prompt`, then types `line` and Enter.
  void answer(const std::string& prompt, const std::string& line);
  // The first-run flow up to the new password's prompt.
  void passFirstRunCheck();
  // With the first run done, waits for the menu and confirms the exit; expects status 0.
  void exitFromMenu();

  // What a stand-in received (a file of STATE_DIR/log).
  [[nodiscard]] std::string log(const std::string& name) const;
  // The console's standard error.
  [[nodiscard]] std::string errors() const;

  // Declared before the terminal, so that the console has ended when its state goes.
  TemporaryFolder folder_;
  std::filesystem::path state_ = folder_.path();
  PseudoTerminal terminal_;
};

}  // namespace console::test
