#pragma once

#include <atomic>

namespace console {

// Makes SIGINT, SIGTERM, SIGHUP and SIGQUIT leave the terminal usable: the handler switches
// echo back on if a password entry switched it off, runs the given last step, then restores
// the signal's default action and raises it again, so the parent sees the process end by that
// signal. Only async-signal-safe calls are made from the handler.
class SignalHandlers {
 public:
  using LastStep = void (*)() noexcept;

  SignalHandlers() = delete;

  // Installs the handler for the four signals; `lastStep` must be async-signal-safe. A signal
  // that is ignored at the time stays ignored. Throws std::system_error when the handler
  // cannot be installed.
  static void install(LastStep lastStep);

 private:
  static void handle(int signalNumber);

  static std::atomic<LastStep> lastStep_;
};

}  // namespace console
