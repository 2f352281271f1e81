#pragma once

#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <string_view>

namespace console {

// Hands all of `bytes` to `writeSome`, which behaves as write(2) does: it takes a pointer and a
// length and returns how many bytes it wrote, or -1 with errno set. Interrupted calls
// (EINTR) and short writes are carried on. Returns 0 once every byte is out, otherwise the
// error number of the failed call; a call that writes nothing at all is a failure too
// (ENOSPC), since retrying it could loop for ever. Async-signal-safe when `writeSome` is.
template <typename WriteSome>
int writeAllWith(WriteSome&& writeSome, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = writeSome(bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (written == 0) {
      return ENOSPC;
    } else if (errno != EINTR) {
      return errno;
    }
  }
  return 0;
}

// writeAllWith over write(2) on `descriptor`; a descriptor that is non-blocking and full
// (EAGAIN) is waited for with poll(2), as a blocking one would be. Async-signal-safe.
int writeAll(int descriptor, std::string_view bytes) noexcept;

}  // namespace console
