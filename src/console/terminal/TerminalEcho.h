#pragma once

namespace console {

// Echo on the terminal of standard input, switched off for a password entry. While an entry
// has it off, an orderly end of the process (once arranged) or a signal handler can switch it
// back on. The switching and the end-of-process arrangement share one lock; the signal
// handler's path takes no lock and allocates nothing.
class TerminalEcho {
 public:
  // Switches echo off if it is on, changing nothing else; echo that is already off stays off
  // and is not switched on later. Throws std::system_error when the terminal refuses.
  TerminalEcho();
  // Switches echo back on if this entry switched it off and it is still off; ignores failure
  // (the entry is already failing).
  ~TerminalEcho();
  TerminalEcho(const TerminalEcho&) = delete;
  TerminalEcho& operator=(const TerminalEcho&) = delete;

  // Switches echo back on if this entry switched it off and it is still off. Throws
  // std::system_error when the terminal refuses.
  void restore();

  // Registers, once per process, an exit handler that switches echo back on if an entry has
  // it off when the process ends in an orderly way.
  static void arrangeRestoreAtExit();

  // For a signal handler: switches echo back on if an entry has it off. Async-signal-safe.
  static void restoreAfterSignal() noexcept;
};

}  // namespace console
