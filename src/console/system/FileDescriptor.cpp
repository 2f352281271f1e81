/*
 * Releases a descriptor exactly once: every path that closes it first swaps the field to -1, which
 * marks the object as empty.
 */
#include "console/system/FileDescriptor.h"

#include <unistd.h>

#include <cerrno>
#include <utility>

#include "console/text/Errors.h"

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

void FileDescriptor::closeChecked(std::string_view subject) {
  if (fd_ < 0) return;
  // The field is already -1 when close reports its error, so the destructor that runs after a
  // throw does not close the number again.
  if (::close(std::exchange(fd_, -1)) != 0 && errno != EINTR) throwErrno("close", subject);
}

}  // namespace console
