#include "console/terminal/TerminalLineReader.h"

#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>  // explicit_bzero
#include <system_error>

namespace console {
namespace {

// More than a canonical-mode terminal line can hold, so such a line arrives in one read.
constexpr std::size_t kChunkSize = 8192;

// Wipes a read buffer on every way out.
struct ChunkWiper {
  std::array<char, kChunkSize>& chunk;
  ~ChunkWiper() { explicit_bzero(chunk.data(), chunk.size()); }
};

[[noreturn]] void throwReadFailure(int errorNumber) {
  throw std::system_error(errorNumber, std::generic_category(), "Cannot read from the terminal");
}

// For a terminal that the parent left non-blocking: waits as a blocking read would.
void waitForInput(int fd) {
  pollfd ready{fd, POLLIN, 0};
  while (::poll(&ready, 1, -1) < 0) {
    if (errno != EINTR) throwReadFailure(errno);
  }
}

}  // namespace

bool TerminalLineReader::readLine(SecretBuffer& line) {
  line.clear();
  if (takePending(line)) return true;
  // The rest of a read after its last line end came without a line end of its own.
  if (!line.empty() && !pendingCutShort_) return true;
  std::array<char, kChunkSize> chunk{};
  const ChunkWiper wiper{chunk};
  for (;;) {
    const ssize_t count = ::read(fd_, chunk.data(), chunk.size());
    if (count < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        waitForInput(fd_);
        continue;
      }
      // A terminal whose other end has closed says so with EIO: that is the end of input.
      if (errno != EIO) throwReadFailure(errno);
      return !line.empty();
    }
    if (count == 0) return !line.empty();
    const std::size_t before = line.size();
    const auto size = static_cast<std::size_t>(count);
    pending_.append(chunk.data(), size);
    explicit_bzero(chunk.data(), size);
    // A full buffer may have cut a long line short; anything less is all the terminal had.
    pendingCutShort_ = size == chunk.size();
    if (takePending(line)) return true;
    if (line.size() > before && !pendingCutShort_) return true;
  }
}

bool TerminalLineReader::takePending(SecretBuffer& line) {
  const std::string_view bytes = pending_.view();
  std::size_t start = 0;
  if (lineEndedInCr_ && !bytes.empty()) {
    lineEndedInCr_ = false;
    if (bytes.front() == '\n') start = 1;
  }
  const std::size_t end = bytes.find_first_of("\r\n", start);
  if (end == std::string_view::npos) {
    line.append(bytes.data() + start, bytes.size() - start);
    pending_.clear();
    return false;
  }
  line.append(bytes.data() + start, end - start);
  lineEndedInCr_ = bytes[end] == '\r';
  pending_.dropFront(end + 1);
  return true;
}

}  // namespace console
