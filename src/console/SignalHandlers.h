#pragma once

#include <atomic>

namespace console {

// Keeps the terminal usable whatever signal reaches the console. SIGINT, SIGTERM, SIGHUP,
// SIGQUIT, SIGALRM, SIGUSR1 and SIGUSR2 run the restore step (echo back on), the discard step
// (a save's temporary file removed) and the last step (the shutdown hook's line end), and end the
// process the way the signal would: its default action is restored and it is raised again, so the
// parent sees the process end by it. SIGTSTP, SIGTTIN and SIGTTOU run the restore step, stop the
// process by the signal's default action, and after it continues run the resume step (echo off
// again where an entry waits). Only async-signal-safe calls are made from the handlers.
class SignalHandlers {
 public:
  using Step = void (*)() noexcept;

  // What the handlers do besides ending or stopping the process; each async-signal-safe.
  struct Steps {
    Step restore = nullptr;  // before the process ends or stops
    Step resume = nullptr;   // after it continues from a stop
    Step discard = nullptr;  // after `restore`, when it ends
    Step last = nullptr;     // after `discard`
  };

  SignalHandlers() = delete;

  // Sets SIGCHLD back to its default action, so that commands can be waited for whatever the
  // parent ignored, and installs the handlers. A signal that is ignored at the time stays
  // ignored. Throws std::system_error when a disposition cannot be set.
  static void install(const Steps& steps);

 private:
  static void handleEnd(int signalNumber);
  static void handleStop(int signalNumber);

  static std::atomic<Step> restore_;
  static std::atomic<Step> resume_;
  static std::atomic<Step> discard_;
  static std::atomic<Step> last_;
};

}  // namespace console
