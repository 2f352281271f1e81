#pragma once

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <system_error>

#include "console/text/Errors.h"
#include "support/TemporaryFolder.h"

namespace console::test {

inline std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// What `action` raised: the errno of the std::system_error cause of an error whose message is
// `message`; 0 when it raised nothing; -1 for any other error (described on stderr).
inline int failureCause(const std::function<void()>& action, const std::string& message) {
  try {
    action();
    return 0;
  } catch (const std::runtime_error& error) {
    if (message != error.what()) {
      std::fprintf(stderr, "unexpected error: %s", describeError(error).c_str());
      return -1;
    }
    try {
      std::rethrow_if_nested(error);
    } catch (const std::system_error& cause) {
      return cause.code().value();
    } catch (...) {
    }
    std::fprintf(stderr, "no system error as the cause of: %s\n", error.what());
    return -1;
  }
}

// The text of the cause of the error that `action` raised with `message` (for a system error
// "call file: description"); "" when it raised nothing, or another error (described on stderr).
inline std::string failureCauseText(const std::function<void()>& action,
                                    const std::string& message) {
  try {
    action();
  } catch (const std::runtime_error& error) {
    if (message != error.what()) {
      std::fprintf(stderr, "unexpected error: %s", describeError(error).c_str());
      return "";
    }
    try {
      std::rethrow_if_nested(error);
    } catch (const std::exception& cause) {
      return cause.what();
    }
  }
  return "";
}

// Runs `body` in a forked child and returns its exit status, or -1 when it did not exit.
inline int runInChild(const std::function<int()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    int code = 1;
    try {
      code = body();
    } catch (const std::exception& error) {
      std::fprintf(stderr, "%s", describeError(error).c_str());
    }
    ::_exit(code);
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace console::test
