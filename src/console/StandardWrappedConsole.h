#pragma once

#include "console/WrappedConsole.h"

namespace console {

// The process's interactive terminal: standard input and standard output, both terminals.
class StandardWrappedConsole : public WrappedConsole {
 public:
  // Throws ConsoleUnavailableException when standard input or output is not a terminal.
  StandardWrappedConsole();

  void clearScreen() override;
  void print(const std::string& format, const Args& args = {}) override;
  void println(const std::string& format, const Args& args = {}) override;
  std::string readLine() override;
  std::string readLine(const std::string& format, const Args& args = {}) override;
  PasswordEntry readPassword(const std::string& format, const Args& args = {}) override;
};

}  // namespace console
