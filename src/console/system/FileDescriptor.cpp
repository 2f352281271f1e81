#include "console/system/FileDescriptor.h"

#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

namespace console {

FileDescriptor::~FileDescriptor() { reset(); }

FileDescriptor::FileDescriptor(FileDescriptor&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)) {}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  if (this != &other) {
    reset();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

void FileDescriptor::reset() noexcept {
  // Never retried on EINTR: on Linux the descriptor is released whatever close(2) returns.
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
}

void FileDescriptor::closeChecked() {
  if (fd_ < 0) return;
  if (::close(std::exchange(fd_, -1)) != 0 && errno != EINTR) {
    throw std::system_error(errno, std::generic_category());
  }
}

}  // namespace console
