#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "console/system/SystemCalls.h"

namespace console {

// Runs one program as a child process, without a shell, and collects what it writes.
class CommandRunner {
 public:
  // What is kept of each output stream; the rest is read and dropped, so that a command that
  // writes without end neither stalls on a full pipe nor fills the console's memory.
  static constexpr std::size_t kOutputLimit = std::size_t{16} << 20;

  struct Result {
    int status = 0;  // exit code, or 128 + signal number when a signal ended it
    std::string standardOutput;
    std::string standardError;
  };

  explicit CommandRunner(SystemCalls& calls) : calls_(calls) {}

  // Starts words[0] (a path when it holds a slash, else looked up along PATH) with the other
  // words as arguments, the console's environment and working directory, three separate
  // pipes, default signal actions and an empty signal mask. Writes each input line and "\n"
  // (one line a write) while it drains both output streams, keeping the first kOutputLimit
  // bytes of each, closes standard input after the last line, and returns once the child has
  // ended and been waited for.
  // Throws std::system_error, its text naming the call and the program, when the child cannot
  // be started, an input line cannot be written (the child closed its input: EPIPE) or the
  // output cannot be read; a child already started is then neither waited for nor stopped: a
  // background thread reaps it when it ends.
  // Input lines may hold passwords: they are written from the caller's strings, never copied.
  Result run(const std::vector<std::string>& words, const std::vector<std::string>& inputLines);

 private:
  SystemCalls& calls_;
};

}  // namespace console
