#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/terminal/WrappedConsole.h"

namespace console::routines {

// The small prompt steps that several routines share.

// The yes test of every "(Y/N) [N]: " question: the whole answer is "Y" or "y".
bool isYes(const std::string& answer);

// The pause that ends most routines: an empty line, "Press enter to continue...", then one
// line read and ignored.
void pause(WrappedConsole& console);

// Reads a whole entry (UTF-8) as a signed 32-bit decimal number: an optional "+" (or "-" when
// `allowMinusSign`), then one or more decimal digits, where any Basic Multilingual Plane
// character of Unicode category Nd counts with its own value. Leading zeros are allowed; blanks
// and anything else are not. No value when the entry is no such number or does not fit.
std::optional<std::int32_t> parseNumberedChoice(std::string_view entry, bool allowMinusSign);

}  // namespace console::routines
