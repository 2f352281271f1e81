#pragma once

#include <cstddef>
#include <span>

namespace console {

// An owned, readable byte stream; its source is released when the stream is destroyed.
class InputStream {
 public:
  virtual ~InputStream() = default;
  // Reads up to buffer.size() bytes; returns 0 at the end. Throws std::system_error on an
  // input/output error.
  virtual std::size_t read(std::span<char> buffer) = 0;
};

}  // namespace console
