#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace console {

// How a command line becomes a program and its arguments, with no shell involved.
class CommandLine {
 public:
  // The words between runs of blank, tab, LF, CR and FF; quotes, backslashes, "$", "*" and
  // the like are ordinary characters. Throws std::invalid_argument("Empty command") for the
  // empty text and std::out_of_range when only separators are left, so no program word.
  static std::vector<std::string> split(std::string_view commandLine);
};

}  // namespace console
