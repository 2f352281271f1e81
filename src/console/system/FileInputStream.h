#pragma once

#include <memory>
#include <string>

#include "console/system/FileDescriptor.h"
#include "console/system/InputStream.h"

namespace console {

// The bytes of one file, read from its start; the descriptor is closed with the stream.
class FileInputStream : public InputStream {
 public:
  // Opens `path` (its links followed) for reading without reading anything, and without
  // waiting. Throws std::system_error with the operating system's error, its text naming the
  // call and the file; a directory is refused with EISDIR. Anything else that is not a regular
  // file (a FIFO, a device, a socket) is refused with a std::runtime_error that says what it is.
  static std::unique_ptr<FileInputStream> open(const std::string& path);

  // Up to buffer.size() bytes, 0 at the end; throws std::system_error (EIO and the like).
  std::size_t read(std::span<char> buffer) override;

  // Every byte from the current position to the end; throws as read() does.
  std::string readAll();

 private:
  FileInputStream(FileDescriptor fd, std::string path)
      : fd_(std::move(fd)), path_(std::move(path)) {}

  FileDescriptor fd_;
  std::string path_;  // for the text of a failed read
};

}  // namespace console
