#include "console/terminal/TerminalEcho.h"

#include <pthread.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <system_error>

namespace console {
namespace {

// Process-wide, because the terminal is, and because the exit handler and a signal handler
// can reach nothing else.
std::mutex echoMutex;
bool restoreAtExitArranged = false;  // guarded by echoMutex
// Raised just before an entry switches echo off, lowered once it is back on: whoever ends the
// process meanwhile switches it on.
std::atomic<bool> echoOffByUs{false};
// Whether the entry still wants echo off: lowered before the entry's own restore, so that a
// stop that comes in between does not switch echo off again after it.
std::atomic<bool> entryWaiting{false};
static_assert(std::atomic<bool>::is_always_lock_free, "a signal handler reads the flags");

[[noreturn]] void throwEchoFailure(int errorNumber) {
  throw std::system_error(errorNumber, std::generic_category(), "Cannot switch terminal echo");
}

// Changes ECHO alone, keeping every other setting as the terminal has it now. Returns 0 or
// the errno of the failure. Async-signal-safe.
int setEchoFlag(bool on) {
  termios settings{};
  if (::tcgetattr(STDIN_FILENO, &settings) != 0) return errno;
  if (on) {
    settings.c_lflag |= ECHO;
  } else {
    settings.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  }
  while (::tcsetattr(STDIN_FILENO, TCSANOW, &settings) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

// The one way echo is switched back on, from the entry, the exit handler and the signal
// handlers alike. SIGTTOU is held off around it, so that a console in the background restores
// echo instead of stopping (or, for a handler that is ending it, hanging stopped). Leaves the
// flag to the caller. Returns 0 or the errno of the failure. Async-signal-safe.
int switchBackOn() {
  if (!echoOffByUs.load(std::memory_order_acquire)) return 0;
  sigset_t ttou;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigset_t previous;
  ::pthread_sigmask(SIG_BLOCK, &ttou, &previous);
  const int error = setEchoFlag(true);
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return error;
}

// Caller holds echoMutex. Returns 0 or the errno of the failure.
int finishEntryLocked() {
  entryWaiting.store(false, std::memory_order_release);
  const int error = switchBackOn();
  if (error == 0) echoOffByUs.store(false, std::memory_order_release);
  return error;
}

void restoreAtExit() {
  const std::lock_guard lock(echoMutex);
  finishEntryLocked();  // nothing is left to report a failure to
}

}  // namespace

TerminalEcho::TerminalEcho() {
  const std::lock_guard lock(echoMutex);
  termios settings{};
  if (::tcgetattr(STDIN_FILENO, &settings) != 0) throwEchoFailure(errno);
  if ((settings.c_lflag & ECHO) == 0) return;
  // Raised before the switch: a signal in between finds echo on and restores it harmlessly,
  // whereas the other order could leave echo off behind the handler's back.
  echoOffByUs.store(true, std::memory_order_release);
  entryWaiting.store(true, std::memory_order_release);
  settings.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  while (::tcsetattr(STDIN_FILENO, TCSANOW, &settings) != 0) {
    if (errno == EINTR) continue;
    const int error = errno;
    entryWaiting.store(false, std::memory_order_release);
    echoOffByUs.store(false, std::memory_order_release);
    throwEchoFailure(error);
  }
}

TerminalEcho::~TerminalEcho() {
  const std::lock_guard lock(echoMutex);
  finishEntryLocked();
}

void TerminalEcho::restore() {
  const std::lock_guard lock(echoMutex);
  if (const int error = finishEntryLocked(); error != 0) throwEchoFailure(error);
}

void TerminalEcho::arrangeRestoreAtExit() {
  const std::lock_guard lock(echoMutex);
  if (restoreAtExitArranged) return;
  // std::atexit runs its handlers in reverse order of registration: this one, registered at
  // the first entry, runs before the shutdown hook that the program entry registered earlier.
  restoreAtExitArranged = std::atexit(restoreAtExit) == 0;  // a refusal is retried next time
}

void TerminalEcho::restoreAfterSignal() noexcept { switchBackOn(); }

void TerminalEcho::resumeAfterStop() noexcept {
  if (!entryWaiting.load(std::memory_order_acquire)) return;
  if (::tcgetpgrp(STDIN_FILENO) != ::getpgrp()) return;
  setEchoFlag(false);
}

}  // namespace console
