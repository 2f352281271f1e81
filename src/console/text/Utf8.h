#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace console {

// Every byte stream that comes in (terminal, files, commands, the control socket) passes
// through here: the result is well-formed UTF-8 in which each ill-formed sequence (each
// maximal invalid subpart) has become U+FFFD. Never fails.
std::string decodeUtf8(std::string_view bytes);

// The character that starts at `at` in `text` (not past its end), advancing `at` past it; an
// ill-formed sequence gives U+FFFD.
char32_t nextCodePoint(std::string_view text, std::size_t& at);

// Number of UTF-16 code units that UTF-8 bytes need (two for a character outside the Basic
// Multilingual Plane); ill-formed bytes count as decodeUtf8 would decode them, as U+FFFD.
std::size_t utf16Length(std::string_view utf8);

// Writes the UTF-16 code units of UTF-8 bytes to `out`, which holds at least utf16Length(utf8)
// units; ill-formed bytes become U+FFFD. Writes into a caller's buffer so that secrets need no
// temporary.
void utf8ToUtf16(std::string_view utf8, char16_t* out);

// Number of UTF-8 bytes that utf16ToUtf8 appends for these code units.
std::size_t utf8Length(std::u16string_view utf16);

// Appends the UTF-8 form of UTF-16 code units to `out`; an unpaired surrogate becomes U+FFFD.
void utf16ToUtf8(std::u16string_view utf16, std::string& out);

}  // namespace console
