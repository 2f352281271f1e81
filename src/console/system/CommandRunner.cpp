#include "console/system/CommandRunner.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <system_error>
#include <thread>

#include "console/system/FileDescriptor.h"
#include "console/text/Errors.h"

extern char** environ;  // NOLINT(readability-redundant-declaration): unistd.h hides it in C++

namespace console {

namespace {

// The posix_spawn family returns its error number instead of setting errno.
void check(int errorNumber, std::string_view call, std::string_view program) {
  if (errorNumber != 0) throw systemError(errorNumber, call, program);
}

struct Pipe {
  FileDescriptor readEnd;
  FileDescriptor writeEnd;
};

// Close-on-exec, so that a command started at the same time inherits none of them.
Pipe makePipe(SystemCalls& calls, const std::string& program) {
  int fds[2];
  if (calls.pipe2(fds, O_CLOEXEC) != 0) throwErrno("pipe2", program);
  return {FileDescriptor(fds[0]), FileDescriptor(fds[1])};
}

// Only the console's ends: the child gets ordinary blocking pipes.
void setNonBlocking(const FileDescriptor& fd, const std::string& program) {
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags | O_NONBLOCK) != 0) {
    throwErrno("fcntl", program);
  }
}

class SpawnFileActions {
 public:
  explicit SpawnFileActions(const std::string& program) {
    check(::posix_spawn_file_actions_init(&actions_), "posix_spawn_file_actions_init", program);
  }
  ~SpawnFileActions() { ::posix_spawn_file_actions_destroy(&actions_); }
  SpawnFileActions(const SpawnFileActions&) = delete;
  SpawnFileActions& operator=(const SpawnFileActions&) = delete;
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_{};
};

class SpawnAttributes {
 public:
  explicit SpawnAttributes(const std::string& program) {
    check(::posix_spawnattr_init(&attributes_), "posix_spawnattr_init", program);
  }
  ~SpawnAttributes() { ::posix_spawnattr_destroy(&attributes_); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  posix_spawnattr_t* get() { return &attributes_; }

 private:
  posix_spawnattr_t attributes_{};
};

pid_t spawn(SystemCalls& calls, const std::vector<std::string>& words, int input, int output,
            int error) {
  const std::string& program = words[0];
  constexpr const char* kAddDup2 = "posix_spawn_file_actions_adddup2";
  SpawnFileActions actions(program);
  check(::posix_spawn_file_actions_adddup2(actions.get(), input, STDIN_FILENO), kAddDup2, program);
  check(::posix_spawn_file_actions_adddup2(actions.get(), output, STDOUT_FILENO), kAddDup2,
        program);
  check(::posix_spawn_file_actions_adddup2(actions.get(), error, STDERR_FILENO), kAddDup2, program);
  // Only the three pipes: whatever the console itself inherited without close-on-exec is not
  // the command's to see.
  check(::posix_spawn_file_actions_addclosefrom_np(actions.get(), STDERR_FILENO + 1),
        "posix_spawn_file_actions_addclosefrom_np", program);

  // The console ignores SIGPIPE and may catch or block others; the command starts clean.
  SpawnAttributes attributes(program);
  sigset_t everySignal;
  ::sigfillset(&everySignal);
  check(::posix_spawnattr_setsigdefault(attributes.get(), &everySignal),
        "posix_spawnattr_setsigdefault", program);
  sigset_t noSignal;
  ::sigemptyset(&noSignal);
  check(::posix_spawnattr_setsigmask(attributes.get(), &noSignal), "posix_spawnattr_setsigmask",
        program);
  check(::posix_spawnattr_setflags(
            attributes.get(), static_cast<short>(POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK)),
        "posix_spawnattr_setflags", program);

  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);

  pid_t pid = 0;
  check(calls.posixSpawnp(&pid, argv[0], actions.get(), attributes.get(), argv.data(), environ),
        "posix_spawnp", program);
  return pid;
}

// Writes as much of `line` + "\n" from `offset` as the pipe takes now, in one write straight
// from the caller's string (no copy of a password to wipe). Returns true once the line is out.
bool writeSome(SystemCalls& calls, const std::string& program, const FileDescriptor& fd,
               const std::string& line, std::size_t& offset) {
  static char lineEnd = '\n';
  std::array<iovec, 2> parts{};
  int count = 0;
  if (offset < line.size()) {
    parts[0] = {const_cast<char*>(line.data()) + offset, line.size() - offset};
    ++count;
  }
  parts[static_cast<std::size_t>(count++)] = {&lineEnd, 1};
  const ssize_t written = calls.writev(fd.get(), parts.data(), count);
  if (written < 0) {
    if (errno == EAGAIN || errno == EINTR) return false;
    throwErrno("writev", program);
  }
  offset += static_cast<std::size_t>(written);
  if (offset < line.size() + 1) return false;
  offset = 0;
  return true;
}

// Appends what the pipe holds now, up to the limit, beyond which it is read and dropped;
// closes the pipe at its end.
void drain(SystemCalls& calls, const std::string& program, FileDescriptor& fd, std::string& into) {
  char chunk[65536];
  const ssize_t count = calls.read(fd.get(), chunk, sizeof chunk);
  if (count > 0) {
    const std::size_t room = CommandRunner::kOutputLimit - into.size();
    into.append(chunk, std::min(static_cast<std::size_t>(count), room));
  } else if (count == 0) {
    fd.reset();
  } else if (errno != EAGAIN && errno != EINTR) {
    throwErrno("read", program);
  }
}

// One loop serves all three pipes, so neither a full output pipe nor a command that reads
// slowly can stall the other side.
void exchange(SystemCalls& calls, const std::string& program, FileDescriptor& input,
              FileDescriptor& output, FileDescriptor& error,
              const std::vector<std::string>& inputLines, CommandRunner::Result& result) {
  std::size_t next = 0;
  std::size_t offset = 0;
  if (inputLines.empty()) input.reset();
  while (input.isOpen() || output.isOpen() || error.isOpen()) {
    // poll(2) skips the negative descriptors of closed pipes.
    std::array<pollfd, 3> fds{
        {{input.get(), POLLOUT, 0}, {output.get(), POLLIN, 0}, {error.get(), POLLIN, 0}}};
    if (calls.poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      throwErrno("poll", program);
    }
    if (fds[0].revents != 0 && writeSome(calls, program, input, inputLines[next], offset) &&
        ++next == inputLines.size()) {
      input.reset();
    }
    if (fds[1].revents != 0) drain(calls, program, output, result.standardOutput);
    if (fds[2].revents != 0) drain(calls, program, error, result.standardError);
  }
}

int waitFor(pid_t pid, const std::string& program) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) throwErrno("waitpid", program);
  }
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

// A command given up on is neither waited for nor stopped, but it must not stay a zombie:
// a detached thread reaps exactly this child whenever it ends.
void reapInBackground(pid_t pid) noexcept {
  try {
    std::thread([pid] {
      int status = 0;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (...) {
    // No thread to be had: the child stays a zombie until the console ends.
  }
}

}  // namespace

CommandRunner::Result CommandRunner::run(const std::vector<std::string>& words,
                                         const std::vector<std::string>& inputLines) {
  const std::string& program = words.at(0);
  Pipe input = makePipe(calls_, program);
  Pipe output = makePipe(calls_, program);
  Pipe error = makePipe(calls_, program);
  setNonBlocking(input.writeEnd, program);
  setNonBlocking(output.readEnd, program);
  setNonBlocking(error.readEnd, program);

  const pid_t pid =
      spawn(calls_, words, input.readEnd.get(), output.writeEnd.get(), error.writeEnd.get());
  // Only the child holds these now, so its exit ends the output streams.
  input.readEnd.reset();
  output.writeEnd.reset();
  error.writeEnd.reset();

  Result result;
  try {
    exchange(calls_, program, input.writeEnd, output.readEnd, error.readEnd, inputLines, result);
  } catch (...) {
    input.writeEnd.reset();
    output.readEnd.reset();
    error.readEnd.reset();
    reapInBackground(pid);
    throw;
  }
  result.status = waitFor(pid, program);
  return result;
}

}  // namespace console
