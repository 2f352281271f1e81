#pragma once

#include <functional>
#include <string>
#include <vector>

namespace console::test {

// What a program run with pipes for its standard streams left behind.
struct ProgramRun {
  std::string standardOutput;
  std::string standardError;
  int exitStatus = -1;  // or 128 + the signal that ended it
};

// Runs `argv` (searched on PATH) with the current environment, an empty standard input and
// its output and error read to their ends, and waits for it. Throws std::system_error when it
// cannot be started.
ProgramRun runProgram(const std::vector<std::string>& argv);

// Runs `body` in a forked child and returns its exit status (or 128 + the signal that ended
// it). An exception escaping `body` is described on standard error and ends the child with 1.
// For what a test must not do to its own process: switch user, unshare, fill a disk.
int runInChild(const std::function<int()>& body);

}  // namespace console::test
