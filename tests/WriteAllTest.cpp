#include "console/text/WriteAll.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace console {
namespace {

// What one write(2) call does in a scripted run: how many bytes it takes (at most what is
// left), or -1 with `error`.
struct Step {
  ssize_t taken;
  int error = 0;
};

struct WriteAllCase {
  const char* name;
  std::vector<Step> steps;
  int result;
  std::string written;
};

TEST(WriteAllTest, CarriesOnAcrossInterruptionsAndShortWritesAndStopsOnNoProgress) {
  const WriteAllCase cases[] = {
      {"one call", {{6}}, 0, "abcdef"},
      {"short writes", {{1}, {2}, {3}}, 0, "abcdef"},
      {"interrupted", {{-1, EINTR}, {4}, {-1, EINTR}, {2}}, 0, "abcdef"},
      {"failure", {{2}, {-1, EIO}}, EIO, "ab"},
      {"full pipe", {{-1, EAGAIN}}, EAGAIN, ""},
      // A call that takes nothing would be retried for ever.
      {"no progress", {{3}, {0}}, ENOSPC, "abc"},
  };
  for (const WriteAllCase& c : cases) {
    std::string written;
    std::size_t next = 0;
    const int result = writeAllWith(
        [&](const char* data, std::size_t size) -> ssize_t {
          if (next == c.steps.size()) return 0;
          const Step step = c.steps[next++];
          if (step.taken < 0) {
            errno = step.error;
            return -1;
          }
          const auto taken = std::min(static_cast<std::size_t>(step.taken), size);
          written.append(data, taken);
          return static_cast<ssize_t>(taken);
        },
        "abcdef");
    EXPECT_EQ(result, c.result) << c.name;
    EXPECT_EQ(written, c.written) << c.name;
    EXPECT_EQ(next, c.steps.size()) << c.name;
  }
  EXPECT_EQ(writeAllWith([](const char*, std::size_t) -> ssize_t { return -1; }, ""), 0);
}

TEST(WriteAllTest, WritesADescriptorAndReportsItsError) {
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  EXPECT_EQ(writeAll(fds[1], "line\n"), 0);
  char buffer[16];
  EXPECT_EQ(::read(fds[0], buffer, sizeof buffer), 5);
  EXPECT_EQ(writeAll(fds[0], "x"), EBADF);  // the reading end
  ::close(fds[0]);
  ::close(fds[1]);
}

TEST(WriteAllTest, WaitsForANonBlockingDescriptorThatIsFull) {
  // A terminal that the parent left non-blocking refuses output while stopped (XOFF); a pipe
  // that is full does the same.
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC | O_NONBLOCK), 0);
  const std::string text(1 << 20, 'x');  // more than the pipe holds
  std::string received;
  std::thread reader([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    char buffer[65536];
    while (received.size() < text.size()) {
      const ssize_t count = ::read(fds[0], buffer, sizeof buffer);
      if (count > 0) received.append(buffer, static_cast<std::size_t>(count));
    }
  });
  EXPECT_EQ(writeAll(fds[1], text), 0);
  reader.join();
  EXPECT_EQ(received, text);
  ::close(fds[0]);
  ::close(fds[1]);
}

}  // namespace
}  // namespace console
