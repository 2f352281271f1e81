/*
 * Grows, shifts and empties a byte block under one invariant: bytes from size_ up to capacity_ are
 * zero. New blocks start zeroed and dropped bytes are wiped, which lets clear() wipe just size_
 * bytes.
 */
#include "console/terminal/SecretBuffer.h"

#include <algorithm>
#include <cstring>  // explicit_bzero

namespace console {

SecretBuffer::~SecretBuffer() {
  if (bytes_) explicit_bzero(bytes_.get(), capacity_);
}

// `bytes` must not point into this buffer, since growing wipes the old block before the final
// copy.
void SecretBuffer::append(const char* bytes, std::size_t size) {
  if (size == 0) return;
  if (capacity_ - size_ < size) {
    // With capacity 64 and size 60, appending 10 gives max(128, 70, 64) = 128.
    const std::size_t capacity = std::max({capacity_ * 2, size_ + size, std::size_t{64}});
    auto grown = std::make_unique<char[]>(capacity);
    if (size_ > 0) std::memcpy(grown.get(), bytes_.get(), size_);
    if (bytes_) explicit_bzero(bytes_.get(), capacity_);
    bytes_ = std::move(grown);
    capacity_ = capacity;
  }
  std::memcpy(bytes_.get() + size_, bytes, size);
  size_ += size;
}

void SecretBuffer::dropFront(std::size_t count) noexcept {
  count = std::min(count, size_);
  if (count == 0) return;
  const std::size_t rest = size_ - count;
  if (rest > 0) std::memmove(bytes_.get(), bytes_.get() + count, rest);
  explicit_bzero(bytes_.get() + rest, count);
  size_ = rest;
}

void SecretBuffer::clear() noexcept {
  if (size_ > 0) explicit_bzero(bytes_.get(), size_);
  size_ = 0;
}

}  // namespace console
