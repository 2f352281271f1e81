/*
 * Runs a program or a function in a child process and turns its end into one number. runProgram
 * spawns on three pipes, closes the ends it does not need, reads output and error until both end,
 * and only then waits for the child. runInChild forks and calls the function instead.
 */
#include "support/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <system_error>

#include "console/text/Errors.h"

namespace console::test {
namespace {

[[noreturn]] void throwSystemError(int errorNumber, const char* what) {
  throw std::system_error(errorNumber, std::generic_category(), what);
}

int waitFor(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) throwSystemError(errno, "waitpid");
  }
  // An exit with 3 gives 3; an end by SIGKILL, signal 9, gives 137.
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

// Reads both pipes as data comes, so that neither side ever waits for the other.
void readBoth(int out, int err, ProgramRun& run) {
  pollfd ends[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
  std::string* targets[2] = {&run.standardOutput, &run.standardError};
  int open = 2;
  while (open > 0) {
    if (::poll(ends, 2, -1) < 0) {
      if (errno == EINTR) continue;
      throwSystemError(errno, "poll");
    }
    for (int i = 0; i < 2; ++i) {
      // A closed pipe is reported in revents as well, though only POLLIN was asked for; the read
      // then returns 0.
      if (ends[i].fd < 0 || ends[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t count = ::read(ends[i].fd, buffer, sizeof buffer);
      if (count < 0 && errno == EINTR) continue;
      if (count <= 0) {
        // poll skips negative descriptors, so a finished pipe no longer wakes it. The descriptor
        // itself is left for the caller to close.
        ends[i].fd = -1;
        --open;
        continue;
      }
      targets[i]->append(buffer, static_cast<std::size_t>(count));
    }
  }
}

}  // namespace

ProgramRun runProgram(const std::vector<std::string>& argv) {
  if (argv.empty()) throw std::invalid_argument("runProgram needs a program");
  int in[2] = {-1, -1};
  int out[2] = {-1, -1};
  int err[2] = {-1, -1};
  // A descriptor of -1 is not open, so this also works when only some of the pipes exist.
  const auto closeAll = [&] {
    for (const int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) {
      if (fd >= 0) ::close(fd);
    }
  };
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
    // Kept because the closes may change errno.
    const int error = errno;
    closeAll();
    throwSystemError(error, "pipe2");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The copies made by dup2 lose close-on-exec while the pipe's own descriptors keep it, so the
  // program does not inherit spare pipe ends that would delay the end of a stream.
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  // The argument array needs writable characters; this copy owns them and must outlive the spawn.
  std::vector<std::string> words = argv;
  std::vector<char*> args;
  args.reserve(words.size() + 1);
  for (std::string& word : words) args.push_back(word.data());
  args.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    closeAll();
    // posix_spawnp returns its error number instead of setting errno.
    throwSystemError(spawned, "posix_spawnp");
  }
  // The program's ends, and the writing end of its input: it reads an empty input.
  for (int* fd : {&in[0], &in[1], &out[1], &err[1]}) {
    ::close(*fd);
    *fd = -1;
  }
  ProgramRun run;
  try {
    readBoth(out[0], err[0], run);
  } catch (...) {
    // Closed before the wait: a program blocked on a full pipe would otherwise never end, and
    // neither would the wait.
    closeAll();
    waitFor(pid);
    throw;
  }
  closeAll();
  run.exitStatus = waitFor(pid);
  return run;
}

int runInChild(const std::function<int()>& body) {
  const pid_t pid = ::fork();
  if (pid < 0) throwSystemError(errno, "fork");
  if (pid == 0) {
    int code = 1;
    try {
      code = body();
    } catch (const std::exception& error) {
      std::fprintf(stderr, "%s", describeError(error).c_str());
    }
    ::_exit(code);
  }
  return waitFor(pid);
}

}  // namespace console::test
