#include "console/system/CommandRunner.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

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
void check(int errorNumber) {
  if (errorNumber != 0) throw std::system_error(errorNumber, std::generic_category());
}

struct Pipe {
  FileDescriptor readEnd;
  FileDescriptor writeEnd;
};

// Close-on-exec, so that a command started at the same time inherits none of them.
Pipe makePipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) throwErrno();
  return {FileDescriptor(fds[0]), FileDescriptor(fds[1])};
}

// Only the console's ends: the child gets ordinary blocking pipes.
void setNonBlocking(const FileDescriptor& fd) {
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags | O_NONBLOCK) != 0) throwErrno();
}

class SpawnFileActions {
 public:
  SpawnFileActions() { check(::posix_spawn_file_actions_init(&actions_)); }
  ~SpawnFileActions() { ::posix_spawn_file_actions_destroy(&actions_); }
  SpawnFileActions(const SpawnFileActions&) = delete;
  SpawnFileActions& operator=(const SpawnFileActions&) = delete;
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_{};
};

class SpawnAttributes {
 public:
  SpawnAttributes() { check(::posix_spawnattr_init(&attributes_)); }
  ~SpawnAttributes() { ::posix_spawnattr_destroy(&attributes_); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  posix_spawnattr_t* get() { return &attributes_; }

 private:
  posix_spawnattr_t attributes_{};
};

pid_t spawn(const std::vector<std::string>& words, int input, int output, int error) {
  SpawnFileActions actions;
  check(::posix_spawn_file_actions_adddup2(actions.get(), input, STDIN_FILENO));
  check(::posix_spawn_file_actions_adddup2(actions.get(), output, STDOUT_FILENO));
  check(::posix_spawn_file_actions_adddup2(actions.get(), error, STDERR_FILENO));
  // Only the three pipes: whatever the console itself inherited without close-on-exec is not
  // the command's to see.
  check(::posix_spawn_file_actions_addclosefrom_np(actions.get(), STDERR_FILENO + 1));

  // The console ignores SIGPIPE and may catch or block others; the command starts clean.
  SpawnAttributes attributes;
  sigset_t everySignal;
  ::sigfillset(&everySignal);
  check(::posix_spawnattr_setsigdefault(attributes.get(), &everySignal));
  sigset_t noSignal;
  ::sigemptyset(&noSignal);
  check(::posix_spawnattr_setsigmask(attributes.get(), &noSignal));
  check(::posix_spawnattr_setflags(
      attributes.get(), static_cast<short>(POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK)));

  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);

  pid_t pid = 0;
  check(::posix_spawnp(&pid, argv[0], actions.get(), attributes.get(), argv.data(), environ));
  return pid;
}

// Writes as much of `line` + "\n" from `offset` as the pipe takes now, in one write straight
// from the caller's string (no copy of a password to wipe). Returns true once the line is out.
bool writeSome(const FileDescriptor& fd, const std::string& line, std::size_t& offset) {
  static char lineEnd = '\n';
  std::array<iovec, 2> parts{};
  int count = 0;
  if (offset < line.size()) {
    parts[0] = {const_cast<char*>(line.data()) + offset, line.size() - offset};
    ++count;
  }
  parts[static_cast<std::size_t>(count++)] = {&lineEnd, 1};
  const ssize_t written = ::writev(fd.get(), parts.data(), count);
  if (written < 0) {
    if (errno == EAGAIN || errno == EINTR) return false;
    throwErrno();
  }
  offset += static_cast<std::size_t>(written);
  if (offset < line.size() + 1) return false;
  offset = 0;
  return true;
}

// Appends what the pipe holds now; closes it at its end.
void drain(FileDescriptor& fd, std::string& into) {
  char chunk[65536];
  const ssize_t count = ::read(fd.get(), chunk, sizeof chunk);
  if (count > 0) {
    into.append(chunk, static_cast<std::size_t>(count));
  } else if (count == 0) {
    fd.reset();
  } else if (errno != EAGAIN && errno != EINTR) {
    throwErrno();
  }
}

// One loop serves all three pipes, so neither a full output pipe nor a command that reads
// slowly can stall the other side.
void exchange(FileDescriptor& input, FileDescriptor& output, FileDescriptor& error,
              const std::vector<std::string>& inputLines, CommandRunner::Result& result) {
  std::size_t next = 0;
  std::size_t offset = 0;
  if (inputLines.empty()) input.reset();
  while (input.isOpen() || output.isOpen() || error.isOpen()) {
    // poll(2) skips the negative descriptors of closed pipes.
    std::array<pollfd, 3> fds{
        {{input.get(), POLLOUT, 0}, {output.get(), POLLIN, 0}, {error.get(), POLLIN, 0}}};
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      throwErrno();
    }
    if (fds[0].revents != 0 && writeSome(input, inputLines[next], offset) &&
        ++next == inputLines.size()) {
      input.reset();
    }
    if (fds[1].revents != 0) drain(output, result.standardOutput);
    if (fds[2].revents != 0) drain(error, result.standardError);
  }
}

int waitFor(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) throwErrno();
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
  Pipe input = makePipe();
  Pipe output = makePipe();
  Pipe error = makePipe();
  setNonBlocking(input.writeEnd);
  setNonBlocking(output.readEnd);
  setNonBlocking(error.readEnd);

  const pid_t pid = spawn(words, input.readEnd.get(), output.writeEnd.get(), error.writeEnd.get());
  // Only the child holds these now, so its exit ends the output streams.
  input.readEnd.reset();
  output.writeEnd.reset();
  error.writeEnd.reset();

  Result result;
  try {
    exchange(input.writeEnd, output.readEnd, error.readEnd, inputLines, result);
  } catch (...) {
    input.writeEnd.reset();
    output.readEnd.reset();
    error.readEnd.reset();
    reapInBackground(pid);
    throw;
  }
  result.status = waitFor(pid);
  return result;
}

}  // namespace console
