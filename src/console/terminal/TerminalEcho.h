#pragma once

namespace console {

// Echo on the terminal of standard input, switched off for a password entry. While an entry
// has it off, an orderly end of the process (once arranged) or a signal handler can switch it
// back on, and a handler that stops the process can switch it on for the stop and off again
// after it. The entry's own switching and the end-of-process arrangement share one lock; the
// signal handlers' calls take no lock and allocate nothing. Every switch changes ECHO alone.
class TerminalEcho {
 public:
  // Switches echo off if it is on, changing nothing else; echo that is already off stays off
  // and is not switched on later. A console in the background stops here (SIGTTOU) until it
  // is in the foreground, so that it never turns off echo under another job. Throws
  // std::system_error when the terminal refuses.
  TerminalEcho();
  // Switches echo back on if this entry switched it off; ignores failure (the entry is
  // already failing).
  ~TerminalEcho();
  TerminalEcho(const TerminalEcho&) = delete;
  TerminalEcho& operator=(const TerminalEcho&) = delete;

  // Switches echo back on if this entry switched it off. Throws std::system_error when the
  // terminal refuses.
  void restore();

  // Registers, once per process, an exit handler that switches echo back on if an entry has
  // it off when the process ends in an orderly way.
  static void arrangeRestoreAtExit();

  // For a signal handler, before the process ends or stops: switches echo back on if an entry
  // has it off, the same switch as every other restore. Async-signal-safe.
  static void restoreAfterSignal() noexcept;
  // For a signal handler, after the process continued from a stop: switches echo off again
  // if an entry still waits, and only in the terminal's foreground; in the background the
  // entry's next read stops the process again, and the switch waits for that stop's end.
  // Async-signal-safe.
  static void resumeAfterStop() noexcept;
};

}  // namespace console
