#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace console {

// The console's one formatting rule: each "%s" in `format` takes the next argument unchanged;
// every other character is copied. Any other conversion (a "%" not followed by "s") or a
// "%s" without an argument throws std::invalid_argument; extra arguments are ignored.
std::string formatText(std::string_view format, const std::vector<std::string>& args);

}  // namespace console
