#pragma once

#include "console/terminal/TerminalLineReader.h"
#include "console/terminal/WrappedConsole.h"

namespace console {

// The process's interactive terminal: standard input and standard output, both terminals.
// Output goes straight to descriptor 1 (nothing is buffered; write failures are ignored);
// input is read from descriptor 0 and decoded as UTF-8, ill-formed bytes becoming U+FFFD.
// A failing read or echo switch throws std::system_error.
class StandardWrappedConsole : public WrappedConsole {
 public:
  // Throws ConsoleUnavailableException when standard input or output is not a terminal.
  StandardWrappedConsole();

  void clearScreen() override;
  void print(const std::string& format, const Args& args = {}) override;
  void println(const std::string& format, const Args& args = {}) override;
  std::string readLine() override;
  std::string readLine(const std::string& format, const Args& args = {}) override;
  // Echo is off while the line is read (left off afterwards if it was off before); the line
  // feed follows also at end of input. Every buffer here that held the typed bytes is wiped
  // before the call returns. The first call arranges that an orderly exit during an entry
  // switches echo back on.
  PasswordEntry readPassword(const std::string& format, const Args& args = {}) override;

 private:
  // The pending bytes after a line end are the only thing kept between calls.
  TerminalLineReader input_;
};

}  // namespace console
