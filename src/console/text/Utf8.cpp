/*
 * Converts between UTF-8 and UTF-16 one code point at a time, replacing ill-formed input instead
 * of failing. Each direction has a decoder that reports how much it consumed, and callers advance
 * by that amount until the input is empty. The length functions run the same decoders as the
 * converters, so a buffer sized by one is filled exactly by the other.
 */
#include "console/text/Utf8.h"

#include <cstdint>

namespace console {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// U+20AC takes the three-byte branch and becomes E2 82 AC.
void appendCodePoint(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// The thresholds must match appendCodePoint's branches, or utf8Length would miscount.
std::size_t codePointUtf8Length(char32_t cp) {
  if (cp < 0x80) return 1;
  if (cp < 0x800) return 2;
  if (cp < 0x10000) return 3;
  return 4;
}

// The length is at least 1, so the loops always advance. For decodeOne16 it counts code units, not
// bytes.
struct Decoded {
  char32_t codePoint;
  std::size_t length;  // bytes consumed; an invalid subpart decodes to U+FFFD
};

// Decodes one sequence at the start of `bytes` (not empty), following the Unicode practice of
// replacing each maximal subpart of an ill-formed sequence by one U+FFFD.
Decoded decodeOne(std::string_view bytes) {
  const auto byteAt = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
  const std::uint8_t lead = byteAt(0);
  if (lead < 0x80) return {lead, 1};
  std::size_t needed = 0;
  char32_t cp = 0;
  // The allowed range of the second byte. Some leads narrow it: E0 requires at least A0, because
  // E0 80 would begin an overlong form.
  std::uint8_t low = 0x80;
  std::uint8_t high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    needed = 1;
    cp = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    needed = 2;
    cp = lead & 0x0Fu;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    needed = 3;
    cp = lead & 0x07u;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    // A stray continuation byte, C0 or C1 (overlong forms only), or F5 and above.
    return {kReplacement, 1};
  }
  std::size_t i = 1;
  for (; i <= needed; ++i) {
    // Input ending after E2 82 yields one U+FFFD for both bytes.
    if (i >= bytes.size()) return {kReplacement, i};
    const std::uint8_t b = byteAt(i);
    // The offending byte is not consumed: E2 41 gives U+FFFD, then "A".
    if (b < low || b > high) return {kReplacement, i};
    // Only the second byte has a narrowed range.
    low = 0x80;
    high = 0xBF;
    cp = (cp << 6) | (b & 0x3Fu);
  }
  return {cp, i};
}

}  // namespace

std::string decodeUtf8(std::string_view bytes) {
  std::string out;
  // A starting size, not a bound: one invalid byte grows into the three bytes of U+FFFD.
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    const Decoded d = decodeOne(bytes);
    appendCodePoint(d.codePoint, out);  // a valid sequence re-encodes to its own bytes
    bytes.remove_prefix(d.length);
  }
  return out;
}

// `at` must be less than the text's size, since decodeOne reads a first byte unconditionally.
char32_t nextCodePoint(std::string_view text, std::size_t& at) {
  const Decoded d = decodeOne(text.substr(at));
  at += d.length;
  return d.codePoint;
}

std::size_t utf16Length(std::string_view utf8) {
  std::size_t units = 0;
  while (!utf8.empty()) {
    const Decoded d = decodeOne(utf8);
    units += d.codePoint >= 0x10000 ? 2 : 1;
    utf8.remove_prefix(d.length);
  }
  return units;
}

// `out` needs room for utf16Length(utf8) units; no terminator is written.
void utf8ToUtf16(std::string_view utf8, char16_t* out) {
  while (!utf8.empty()) {
    const Decoded d = decodeOne(utf8);
    if (d.codePoint >= 0x10000) {
      // For U+1F600, v is 0xF600, giving the pair D83D DE00.
      const char32_t v = d.codePoint - 0x10000;
      *out++ = static_cast<char16_t>(0xD800 + (v >> 10));
      *out++ = static_cast<char16_t>(0xDC00 + (v & 0x3FF));
    } else {
      *out++ = static_cast<char16_t>(d.codePoint);
    }
    utf8.remove_prefix(d.length);
  }
}

namespace {

// Reads one character from UTF-16 code units; an unpaired surrogate is U+FFFD.
Decoded decodeOne16(std::u16string_view units) {
  const char16_t first = units[0];
  // The size check must come before units[1] is read, as a high surrogate may be the last unit.
  if (first >= 0xD800 && first <= 0xDBFF && units.size() > 1 && units[1] >= 0xDC00 &&
      units[1] <= 0xDFFF) {
    return {0x10000 + ((static_cast<char32_t>(first) - 0xD800) << 10) +
                (static_cast<char32_t>(units[1]) - 0xDC00),
            2};
  }
  // Covers a high surrogate without its partner and a low one on its own.
  if (first >= 0xD800 && first <= 0xDFFF) return {kReplacement, 1};
  return {first, 1};
}

}  // namespace

std::size_t utf8Length(std::u16string_view utf16) {
  std::size_t bytes = 0;
  while (!utf16.empty()) {
    const Decoded d = decodeOne16(utf16);
    bytes += codePointUtf8Length(d.codePoint);
    utf16.remove_prefix(d.length);
  }
  return bytes;
}

// Appends to `out`, keeping what it already holds.
void utf16ToUtf8(std::u16string_view utf16, std::string& out) {
  while (!utf16.empty()) {
    const Decoded d = decodeOne16(utf16);
    appendCodePoint(d.codePoint, out);
    utf16.remove_prefix(d.length);
  }
}

}  // namespace console
