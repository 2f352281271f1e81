#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "console/terminal/WrappedConsole.h"
#include "support/ScreenTexts.h"

namespace console::test {

// A terminal that plays scripted input and records the screen as a terminal would show it:
// clearScreen writes its escape bytes, a line read echoes the answer and a line feed, and a
// password read shows only the line feed. A scripted end of input (or running out of
// script) raises EndOfInputException.
class FakeConsole : public WrappedConsole {
 public:
  // Queues lines to be read, in order.
  FakeConsole& type(const std::vector<std::string>& lines);
  // Queues an end of input.
  FakeConsole& endOfInput();

  void clearScreen() override;
  void print(const std::string& format, const Args& args = {}) override;
  void println(const std::string& format, const Args& args = {}) override;
  std::string readLine() override;
  std::string readLine(const std::string& format, const Args& args = {}) override;
  PasswordEntry readPassword(const std::string& format, const Args& args = {}) override;

  // Everything the screen received, in order.
  [[nodiscard]] const std::string& screen() const { return screen_; }
  // The screen after the last clear.
  [[nodiscard]] std::string lastScreen() const;
  [[nodiscard]] int clears() const { return clears_; }
  [[nodiscard]] std::size_t pendingInput() const { return input_.size(); }
  // The prompts of every read, in order ("" for a read with no prompt).
  [[nodiscard]] const std::vector<std::string>& prompts() const { return prompts_; }

 private:
  std::string nextLine(const std::string& prompt);

  std::deque<std::optional<std::string>> input_;
  std::string screen_;
  std::vector<std::string> prompts_;
  int clears_ = 0;
};

}  // namespace console::test
