#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

namespace console {

// A byte buffer for typed input that may be a secret. It grows by hand (allocate, copy, wipe
// the old block) so that no released memory keeps a copy, and it wipes its bytes whenever
// they are dropped and when it is destroyed.
class SecretBuffer {
 public:
  SecretBuffer() = default;
  ~SecretBuffer();
  SecretBuffer(const SecretBuffer&) = delete;
  SecretBuffer& operator=(const SecretBuffer&) = delete;

  // Appends `size` bytes; the capacity at least doubles when it has to grow.
  void append(const char* bytes, std::size_t size);
  // Removes the first `count` bytes (at most size()); the bytes left move to the front and
  // the vacated end is wiped.
  void dropFront(std::size_t count) noexcept;
  // Wipes and removes every byte; the capacity stays.
  void clear() noexcept;

  [[nodiscard]] std::string_view view() const { return {bytes_.get(), size_}; }
  [[nodiscard]] std::size_t size() const { return size_; }
  [[nodiscard]] bool empty() const { return size_ == 0; }

 private:
  std::unique_ptr<char[]> bytes_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace console
