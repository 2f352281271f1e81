#pragma once

#include <memory>
#include <string>

#include "console/system/FileDescriptor.h"
#include "console/system/InputStream.h"

namespace console {

// The bytes of one file, read from its start; the descriptor is closed with the stream.
class FileInputStream : public InputStream {
 public:
  // Opens `path` for reading without reading anything. Throws std::system_error with the
  // operating system's error; a directory is refused with EISDIR.
  static std::unique_ptr<FileInputStream> open(const std::string& path);

  // Up to buffer.size() bytes, 0 at the end; throws std::system_error (EIO and the like).
  std::size_t read(std::span<char> buffer) override;

  // Every byte from the current position to the end; throws as read() does.
  std::string readAll();

 private:
  explicit FileInputStream(FileDescriptor fd) : fd_(std::move(fd)) {}

  FileDescriptor fd_;
};

}  // namespace console
