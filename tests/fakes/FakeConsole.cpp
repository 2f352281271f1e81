/*
 * Reads take from one queue of scripted input, and all that is shown is appended to one text, so
 * prompts, answers and output keep their order. The three reads share nextLine, which shows the
 * prompt but not the answer; each caller adds its own echo, since a password must not appear.
 */
#include "fakes/FakeConsole.h"

#include "console/terminal/EndOfInputException.h"
#include "console/text/Format.h"

namespace console::test {

FakeConsole& FakeConsole::type(const std::vector<std::string>& lines) {
  input_.insert(input_.end(), lines.begin(), lines.end());
  return *this;
}

FakeConsole& FakeConsole::endOfInput() {
  input_.emplace_back(std::nullopt);
  return *this;
}

void FakeConsole::clearScreen() {
  screen_ += kClear;
  ++clears_;
}

void FakeConsole::print(const std::string& format, const Args& args) {
  screen_ += formatText(format, args);
}

void FakeConsole::println(const std::string& format, const Args& args) {
  screen_ += formatText(format, args) + "\n";
}

std::string FakeConsole::nextLine(const std::string& prompt) {
  screen_ += prompt;
  // Recorded before the end of input is raised, so a read that fails still leaves its prompt.
  prompts_.push_back(prompt);
  if (input_.empty() || !input_.front()) {
    // A scripted end is used up, so lines queued after it can still be read; an empty queue raises
    // on each read.
    if (!input_.empty()) input_.pop_front();
    throw EndOfInputException();
  }
  std::string line = *input_.front();
  input_.pop_front();
  return line;
}

std::string FakeConsole::readLine() {
  std::string line = nextLine("");
  screen_ += line + "\n";
  return line;
}

std::string FakeConsole::readLine(const std::string& format, const Args& args) {
  std::string line = nextLine(formatText(format, args));
  screen_ += line + "\n";
  return line;
}

PasswordEntry FakeConsole::readPassword(const std::string& format, const Args& args) {
  try {
    std::string line = nextLine(formatText(format, args));
    screen_ += "\n";
    return PasswordEntry::fromUtf8(line);
  } catch (...) {
    screen_ += "\n";  // the real terminal ends the hidden line at end of input too
    throw;
  }
}

std::string FakeConsole::lastScreen() const {
  const auto at = screen_.rfind(kClear);
  return at == std::string::npos ? screen_ : screen_.substr(at + std::string(kClear).size());
}

}  // namespace console::test
