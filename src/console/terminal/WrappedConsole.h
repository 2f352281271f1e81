#pragma once

#include <string>
#include <vector>

#include "console/terminal/PasswordEntry.h"

namespace console {

// The terminal, as every screen of the console uses it. Format texts are the program's own;
// a text from elsewhere is always an argument of "%s" (see formatText). Every output has
// reached the terminal when the call returns. Every read raises EndOfInputException when
// input has ended at the start of a line.
class WrappedConsole {
 public:
  using Args = std::vector<std::string>;

  virtual ~WrappedConsole() = default;

  // Writes ESC "[H" ESC "[2J".
  virtual void clearScreen() = 0;
  // Writes the formatted text, with no line end.
  virtual void print(const std::string& format, const Args& args = {}) = 0;
  // Writes the formatted text and one line feed.
  virtual void println(const std::string& format, const Args& args = {}) = 0;
  // Reads one line, without its line end.
  virtual std::string readLine() = 0;
  // Writes the formatted prompt, then reads one line.
  virtual std::string readLine(const std::string& format, const Args& args = {}) = 0;
  // Writes the prompt, reads one line with echo off, then writes one line feed.
  virtual PasswordEntry readPassword(const std::string& format, const Args& args = {}) = 0;
};

}  // namespace console
