#include "console/text/WriteAll.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace console {

int writeAll(int descriptor, std::string_view bytes) noexcept {
  return writeAllWith(
      [descriptor](const char* data, std::size_t size) {
        for (;;) {
          const ssize_t written = ::write(descriptor, data, size);
          if (written >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return written;
          // Left non-blocking by the parent, a stopped terminal (XOFF) refuses output for now:
          // wait, as a blocking write would, rather than lose the text.
          pollfd ready{descriptor, POLLOUT, 0};
          if (::poll(&ready, 1, -1) < 0 && errno != EINTR) return written;
        }
      },
      bytes);
}

}  // namespace console
