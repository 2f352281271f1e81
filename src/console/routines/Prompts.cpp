#include "console/routines/Prompts.h"

#include <algorithm>
#include <array>
#include <limits>

#include "console/text/Utf8.h"

namespace console::routines {
namespace {

// First code point (the digit zero) of each run of ten decimal digits in the Basic Multilingual
// Plane, in ascending order; generated from the Unicode Character Database (Unicode 14.0, and
// unchanged in the plane since). Every run holds the digits 0 to 9 in order.
constexpr std::array<char32_t, 37> kDigitZeros = {
    0x0030, 0x0660, 0x06F0, 0x07C0, 0x0966, 0x09E6, 0x0A66, 0x0AE6, 0x0B66, 0x0BE6,
    0x0C66, 0x0CE6, 0x0D66, 0x0DE6, 0x0E50, 0x0ED0, 0x0F20, 0x1040, 0x1090, 0x17E0,
    0x1810, 0x1946, 0x19D0, 0x1A80, 0x1A90, 0x1B50, 0x1BB0, 0x1C40, 0x1C50, 0xA620,
    0xA8D0, 0xA900, 0xA9D0, 0xA9F0, 0xAA50, 0xABF0, 0xFF10};

// The value of a decimal digit, or -1.
int digitValue(char32_t codePoint) {
  const auto* after = std::upper_bound(kDigitZeros.begin(), kDigitZeros.end(), codePoint);
  if (after == kDigitZeros.begin()) return -1;
  const char32_t offset = codePoint - *(after - 1);
  return offset < 10 ? static_cast<int>(offset) : -1;
}

}  // namespace

bool isYes(const std::string& answer) { return answer == "Y" || answer == "y"; }

void pause(WrappedConsole& console) {
  console.println("");
  console.println("Press enter to continue...");
  static_cast<void>(console.readLine());
}

std::optional<std::int32_t> parseNumberedChoice(std::string_view entry, bool allowMinusSign) {
  std::size_t at = 0;
  bool negative = false;
  if (!entry.empty() && (entry[0] == '+' || (allowMinusSign && entry[0] == '-'))) {
    negative = entry[0] == '-';
    ++at;
  }
  // The magnitude may reach 2^31 for the negative limit; stop as soon as it is exceeded, so
  // that any number of digits cannot overflow.
  const std::int64_t limit =
      negative ? -static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::min())
               : std::numeric_limits<std::int32_t>::max();
  std::int64_t magnitude = 0;
  bool anyDigit = false;
  while (at < entry.size()) {
    const int digit = digitValue(nextCodePoint(entry, at));  // U+FFFD and beyond: no digit
    if (digit < 0) return std::nullopt;
    magnitude = magnitude * 10 + digit;
    if (magnitude > limit) return std::nullopt;
    anyDigit = true;
  }
  if (!anyDigit) return std::nullopt;
  return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

}  // namespace console::routines
