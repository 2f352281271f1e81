#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace console::routines {

// Reads a whole entry (UTF-8) as a signed 32-bit decimal number: an optional "+" (or "-" when
// `allowMinusSign`), then one or more decimal digits, where any Basic Multilingual Plane
// character of Unicode category Nd counts with its own value. Leading zeros are allowed; blanks
// and anything else are not. No value when the entry is no such number or does not fit.
std::optional<std::int32_t> parseNumberedChoice(std::string_view entry, bool allowMinusSign);

}  // namespace console::routines
