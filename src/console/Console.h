#pragma once

#include <atomic>
#include <span>

namespace console {

// The program entry. It has no instances: it holds the entry, the shutdown hook and the
// process-wide flag that records a normal finish.
class Console {
 public:
  Console() = delete;

  // Runs the console on the process's terminal; the arguments are ignored. Returns after the
  // administrator confirmed the exit or terminal input ended (exit status 0). Without an
  // interactive terminal it writes the reason to standard error and ends the process with
  // status 2; any other error is reported on standard error and ends it with status 1, through
  // the normal shutdown sequence. No exception leaves it.
  static void main(std::span<char* const> arguments);

  // Ends the terminal line with "\n" on standard output unless the run finished normally.
  // Async-signal-safe, so the signal handlers may call it too.
  static void shutdownHook() noexcept;

 private:
  static void run();
  // Registered with std::atexit: runs shutdownHook on a thread of its own and waits for it.
  static void runShutdownHook() noexcept;

  static std::atomic<bool> exitedNormally_;
};

}  // namespace console
