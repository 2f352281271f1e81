#include "console/routines/NumberedChoice.h"

#include <algorithm>
#include <array>
#include <limits>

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

bool isContinuation(unsigned char byte) { return (byte & 0xC0U) == 0x80U; }

// Decodes the next character of at most three bytes (a digit is never longer) and advances
// `at`; no value for anything else, an ill-formed or overlong sequence included, so that no
// odd byte sequence can pass for a digit.
std::optional<char32_t> nextBmpCharacter(std::string_view text, std::size_t& at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80U) {
    ++at;
    return lead;
  }
  if (lead >= 0xC2U && lead <= 0xDFU) {
    if (at + 1 >= text.size()) return std::nullopt;
    const auto second = static_cast<unsigned char>(text[at + 1]);
    if (!isContinuation(second)) return std::nullopt;
    at += 2;
    return static_cast<char32_t>(((lead & 0x1FU) << 6U) | (second & 0x3FU));
  }
  if (lead >= 0xE0U && lead <= 0xEFU) {
    if (at + 2 >= text.size()) return std::nullopt;
    const auto second = static_cast<unsigned char>(text[at + 1]);
    const auto third = static_cast<unsigned char>(text[at + 2]);
    const unsigned char low = lead == 0xE0U ? 0xA0U : 0x80U;   // no overlong form
    const unsigned char high = lead == 0xEDU ? 0x9FU : 0xBFU;  // no surrogate
    if (second < low || second > high || !isContinuation(third)) return std::nullopt;
    at += 3;
    return static_cast<char32_t>(((lead & 0x0FU) << 12U) | ((second & 0x3FU) << 6U) |
                                 (third & 0x3FU));
  }
  return std::nullopt;
}

}  // namespace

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
    const auto character = nextBmpCharacter(entry, at);
    if (!character) return std::nullopt;
    const int digit = digitValue(*character);
    if (digit < 0) return std::nullopt;
    magnitude = magnitude * 10 + digit;
    if (magnitude > limit) return std::nullopt;
    anyDigit = true;
  }
  if (!anyDigit) return std::nullopt;
  return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

}  // namespace console::routines
