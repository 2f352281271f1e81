/*
 * Keeps a password in one heap block, converting it with the UTF-8 helpers, which size the block
 * first and then fill it. A null block goes with size zero.
 */
#include "console/terminal/PasswordEntry.h"

#include <cstring>  // explicit_bzero

#include <utility>

#include "console/text/Utf8.h"

namespace console {

void wipe(std::string& text) noexcept {
  // Must precede clear(), which sets the size to zero. A plain memset could be optimized away.
  if (!text.empty()) explicit_bzero(text.data(), text.size());
  text.clear();
}

PasswordEntry::PasswordEntry(std::size_t size)
    : units_(size > 0 ? std::make_unique<char16_t[]>(size) : nullptr), size_(size) {}

PasswordEntry::~PasswordEntry() { clear(); }

// Zeroing the source's size keeps its view() valid over the null pointer.
PasswordEntry::PasswordEntry(PasswordEntry&& other) noexcept
    : units_(std::move(other.units_)), size_(std::exchange(other.size_, 0)) {}

PasswordEntry& PasswordEntry::operator=(PasswordEntry&& other) noexcept {
  if (this != &other) {
    clear();
    units_ = std::move(other.units_);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

PasswordEntry PasswordEntry::fromUtf8(std::string_view utf8) {
  PasswordEntry entry(utf16Length(utf8));
  if (entry.size_ > 0) utf8ToUtf16(utf8, entry.units_.get());
  return entry;
}

std::string PasswordEntry::toUtf8() const {
  std::string text;
  // Growing midway would free a block still holding password bytes.
  text.reserve(utf8Length(view()));
  utf16ToUtf8(view(), text);
  return text;
}

void PasswordEntry::clear() noexcept {
  if (units_) explicit_bzero(units_.get(), size_ * sizeof(char16_t));
  units_.reset();
  size_ = 0;
}

}  // namespace console
