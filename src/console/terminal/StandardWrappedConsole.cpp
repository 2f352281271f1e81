#include "console/terminal/StandardWrappedConsole.h"

#include <unistd.h>

#include <string_view>

#include "console/terminal/ConsoleUnavailableException.h"
#include "console/terminal/EndOfInputException.h"
#include "console/terminal/SecretBuffer.h"
#include "console/terminal/TerminalEcho.h"
#include "console/text/Format.h"
#include "console/text/Utf8.h"
#include "console/text/WriteAll.h"

namespace console {
namespace {

// Hands all of `text` to the terminal, across interruptions and short writes. A terminal that
// refuses output loses it: there is nowhere to report that.
void writeOut(std::string_view text) { (void)writeAll(STDOUT_FILENO, text); }

}  // namespace

StandardWrappedConsole::StandardWrappedConsole() : input_(STDIN_FILENO) {
  if (::isatty(STDIN_FILENO) == 0 || ::isatty(STDOUT_FILENO) == 0) {
    throw ConsoleUnavailableException();
  }
}

void StandardWrappedConsole::clearScreen() { writeOut("\x1b[H\x1b[2J"); }

void StandardWrappedConsole::print(const std::string& format, const Args& args) {
  writeOut(formatText(format, args));
}

void StandardWrappedConsole::println(const std::string& format, const Args& args) {
  std::string text = formatText(format, args);
  text.push_back('\n');
  writeOut(text);
}

std::string StandardWrappedConsole::readLine() {
  SecretBuffer line;
  if (!input_.readLine(line)) throw EndOfInputException();
  return decodeUtf8(line.view());
}

std::string StandardWrappedConsole::readLine(const std::string& format, const Args& args) {
  writeOut(formatText(format, args));
  return readLine();
}

PasswordEntry StandardWrappedConsole::readPassword(const std::string& format, const Args& args) {
  const std::string prompt = formatText(format, args);
  TerminalEcho::arrangeRestoreAtExit();
  TerminalEcho echoOff;  // on a failure below, its destructor switches echo back on
  writeOut(prompt);
  SecretBuffer line;  // wiped by its destructor on every way out
  const bool gotLine = input_.readLine(line);
  echoOff.restore();
  writeOut("\n");  // the terminal did not echo the line end
  if (!gotLine) throw EndOfInputException();
  // Straight from the typed bytes into the entry, so no decoded copy exists; this decodes
  // exactly as decodeUtf8 does, ill-formed bytes becoming U+FFFD.
  PasswordEntry entry(utf16Length(line.view()));
  if (entry.size() > 0) utf8ToUtf16(line.view(), entry.data());
  return entry;
}

}  // namespace console
