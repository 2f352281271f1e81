#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace console {

// Overwrites a text's characters (a password's UTF-8 copy) before it is released.
void wipe(std::string& text) noexcept;

// A password as typed: UTF-16 code units in a buffer of its own that is wiped when the entry
// is destroyed or moved from. Never copied by accident; its length counts code units.
class PasswordEntry {
 public:
  PasswordEntry() = default;
  explicit PasswordEntry(std::size_t size);  // `size` zero code units
  ~PasswordEntry();
  PasswordEntry(const PasswordEntry&) = delete;
  PasswordEntry& operator=(const PasswordEntry&) = delete;
  PasswordEntry(PasswordEntry&& other) noexcept;
  PasswordEntry& operator=(PasswordEntry&& other) noexcept;

  // The code units of well-formed UTF-8 text.
  static PasswordEntry fromUtf8(std::string_view utf8);

  // The entry as UTF-8, built without reallocation; the caller wipes it after use.
  [[nodiscard]] std::string toUtf8() const;

  [[nodiscard]] std::size_t size() const { return size_; }
  [[nodiscard]] char16_t* data() { return units_.get(); }
  [[nodiscard]] const char16_t* data() const { return units_.get(); }
  [[nodiscard]] std::u16string_view view() const { return {units_.get(), size_}; }

  bool operator==(const PasswordEntry& other) const { return view() == other.view(); }

 private:
  void clear() noexcept;

  std::unique_ptr<char16_t[]> units_;
  std::size_t size_ = 0;
};

}  // namespace console
