/*
 * Expands the format in one left-to-right pass. Arguments are not scanned again, so a "%s" inside
 * one comes out literally.
 */
#include "console/text/Format.h"

#include <stdexcept>

namespace console {

std::string formatText(std::string_view format, const std::vector<std::string>& args) {
  std::string out;
  std::size_t next = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') {
      out.push_back(format[i]);
      continue;
    }
    if (i + 1 >= format.size() || format[i + 1] != 's') {
      throw std::invalid_argument("Unknown format conversion in \"" + std::string(format) + "\"");
    }
    if (next >= args.size()) {
      throw std::invalid_argument("Missing format argument for \"" + std::string(format) + "\"");
    }
    out += args[next++];
    // Skips the "s"; the loop's own increment has the "%" covered.
    ++i;
  }
  return out;
}

}  // namespace console
