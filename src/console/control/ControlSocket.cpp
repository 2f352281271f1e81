/*
 * Carries bytes over a Unix-domain stream socket while a second thread may cut the transfer short.
 * The caller connects first, then writes and reads; each send or recv sits between two looks at
 * the shared flags, so that a shutdown by the timer surfaces as a failure. The mutex guards those
 * flags and is not held across send or recv, or endByTimer() could not get in while one waits.
 */
#include "console/control/ControlSocket.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "console/control/ControlFailure.h"
#include "console/text/WriteAll.h"

namespace console {

namespace {

int openSocket() {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    throw ControlFailure::systemError(errno);
  }
  return fd;
}

}  // namespace

ControlSocket::ControlSocket() : fd_(openSocket()) {}

ControlSocket::~ControlSocket() { (void)close(); }

void ControlSocket::connect(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path needs room for a closing zero, which the zeroed address supplies: with a 108-byte
  // sun_path, 107 bytes fit and 108 are refused.
  if (path.size() >= sizeof(address.sun_path)) {
    throw ControlFailure::connectFailed(ENAMETOOLONG);
  }
  std::memcpy(address.sun_path, path.data(), path.size());
  // An interrupted connect of a Unix-domain socket is not left in progress, so it is tried
  // again.
  while (::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    if (errno != EINTR) {
      throw ControlFailure::connectFailed(errno);
    }
  }
}

void ControlSocket::writeAll(std::string_view bytes) {
  const int error = writeAllWith(
      [this](const char* data, std::size_t size) {
        checkUsable();
        const ssize_t written = ::send(fd_, data, size, MSG_NOSIGNAL);
        // Taken at once and put back below, because the locking in between may change errno.
        const int sendError = errno;
        checkNotEndedByTimer();
        errno = sendError;
        return written;
      },
      bytes);
  if (error != 0) {
    throw ControlFailure::systemError(error);
  }
}

std::size_t ControlSocket::readSome(std::span<char> buffer) {
  for (;;) {
    checkUsable();
    const ssize_t count = ::recv(fd_, buffer.data(), buffer.size(), 0);
    const int error = errno;
    // Must come before the count is used: a recv ended by the shutdown can return 0, which would
    // pass for the end of the stream.
    checkNotEndedByTimer();
    if (count >= 0) {
      return static_cast<std::size_t>(count);
    }
    if (error != EINTR) {
      throw ControlFailure::systemError(error);
    }
  }
}

void ControlSocket::endByTimer() noexcept {
  const std::lock_guard lock(mutex_);
  if (closed_ || endedByTimer_) {
    return;
  }
  // Set before the shutdown, so that the thread it wakes finds the flag.
  endedByTimer_ = true;
  (void)::shutdown(fd_, SHUT_RDWR);
}

int ControlSocket::close() noexcept {
  bool excused = false;
  {
    const std::lock_guard lock(mutex_);
    if (closed_) {
      return 0;
    }
    closed_ = true;
    excused = endedByTimer_;
  }
  if (::close(fd_) != 0 && !excused) {
    return errno;
  }
  return 0;
}

void ControlSocket::checkUsable() {
  const std::lock_guard lock(mutex_);
  if (endedByTimer_ || closed_) {
    throw ControlFailure::described("");
  }
}

void ControlSocket::checkNotEndedByTimer() {
  const std::lock_guard lock(mutex_);
  if (endedByTimer_) {
    throw ControlFailure::timedOut();
  }
}

}  // namespace console
