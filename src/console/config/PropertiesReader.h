#pragma once

#include <map>
#include <string>
#include <string_view>

#include "console/system/InputStream.h"

namespace console {

// Reads key=value text in the properties-file form, each byte one ISO-8859-1 character:
// comment lines (# or !), backslash escapes and continuation lines, LF, CR and CR LF line
// ends. Keys and values come back as UTF-8; when a key repeats, its last value wins.
class PropertiesReader {
 public:
  using Table = std::map<std::string, std::string>;

  // Consumes the next bytes of the text; however the text is split, the result is the same.
  // Throws std::invalid_argument "Malformed \uxxxx encoding." for a broken \u escape.
  void feed(std::string_view bytes);
  // Ends the text (its last line needs no line end) and hands over the table.
  Table finish();

  // Reads the whole text at once.
  static Table parse(std::string_view bytes);
  // Reads the stream to its end. A std::system_error from the stream passes through.
  static Table read(InputStream& stream);

 private:
  void consume(char c);
  void endLogicalLine();
  void store(std::string_view line);

  Table table_;
  std::string line_;  // the raw logical line so far, continuations joined
  bool skipWhiteSpace_ = true;
  bool continuedLine_ = false;  // the blanks before a continued text are being skipped
  bool lineStart_ = true;
  bool commentLine_ = false;
  bool precedingBackslash_ = false;
  bool skipLineFeed_ = false;  // a continuation ended in CR; an LF right after belongs to it
};

}  // namespace console
