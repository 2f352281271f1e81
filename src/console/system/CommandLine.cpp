/*
 * Cuts a command line into words in one forward scan, jumping from each word's start to the
 * separator after it.
 */
#include "console/system/CommandLine.h"

#include <stdexcept>

namespace console {

std::vector<std::string> CommandLine::split(std::string_view commandLine) {
  if (commandLine.empty()) throw std::invalid_argument("Empty command");
  constexpr std::string_view kSeparators = " \t\n\r\f";
  std::vector<std::string> words;
  std::size_t start = commandLine.find_first_not_of(kSeparators);
  while (start != std::string_view::npos) {
    const std::size_t end = commandLine.find_first_of(kSeparators, start);
    // For a last word without a separator after it, end is npos: substr stops at the text's end
    // and the next search finds nothing.
    words.emplace_back(commandLine.substr(start, end - start));
    start = commandLine.find_first_not_of(kSeparators, end);
  }
  if (words.empty()) throw std::out_of_range("Command line has no program word");
  return words;
}

}  // namespace console
