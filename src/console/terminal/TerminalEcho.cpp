#include "console/terminal/TerminalEcho.h"

#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <system_error>

namespace console {
namespace {

// Process-wide, because the terminal is, and because the exit handler and a signal handler
// can reach nothing else.
std::mutex echoMutex;
bool restoreAtExitArranged = false;  // guarded by echoMutex
// The settings from before echo was switched off. Written only while echoOffByUs is false,
// so a signal handler that sees the flag set reads settled values.
termios settingsBeforeEntry{};
std::atomic<bool> echoOffByUs{false};
static_assert(std::atomic<bool>::is_always_lock_free, "a signal handler reads the flag");

[[noreturn]] void throwEchoFailure(int errorNumber) {
  throw std::system_error(errorNumber, std::generic_category(), "Cannot switch terminal echo");
}

// Caller holds echoMutex. Returns 0 or the errno of the failure.
int switchBackOnLocked() {
  if (!echoOffByUs.load(std::memory_order_acquire)) return 0;
  termios settings{};
  if (::tcgetattr(STDIN_FILENO, &settings) != 0) return errno;
  settings.c_lflag |= ECHO;
  if (::tcsetattr(STDIN_FILENO, TCSANOW, &settings) != 0) return errno;
  echoOffByUs.store(false, std::memory_order_release);
  return 0;
}

void restoreAtExit() {
  const std::lock_guard lock(echoMutex);
  switchBackOnLocked();  // nothing is left to report a failure to
}

}  // namespace

TerminalEcho::TerminalEcho() {
  const std::lock_guard lock(echoMutex);
  termios settings{};
  if (::tcgetattr(STDIN_FILENO, &settings) != 0) throwEchoFailure(errno);
  if ((settings.c_lflag & ECHO) == 0) return;
  settingsBeforeEntry = settings;
  // Raised before the switch: a signal in between finds echo on and restores it harmlessly,
  // whereas the other order could leave echo off behind the handler's back.
  echoOffByUs.store(true, std::memory_order_release);
  settings.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  if (::tcsetattr(STDIN_FILENO, TCSANOW, &settings) != 0) {
    const int error = errno;
    echoOffByUs.store(false, std::memory_order_release);
    throwEchoFailure(error);
  }
}

TerminalEcho::~TerminalEcho() {
  const std::lock_guard lock(echoMutex);
  switchBackOnLocked();
}

void TerminalEcho::restore() {
  const std::lock_guard lock(echoMutex);
  if (const int error = switchBackOnLocked(); error != 0) throwEchoFailure(error);
}

void TerminalEcho::arrangeRestoreAtExit() {
  const std::lock_guard lock(echoMutex);
  if (restoreAtExitArranged) return;
  restoreAtExitArranged = std::atexit(restoreAtExit) == 0;  // a refusal is retried next time
}

void TerminalEcho::restoreAfterSignal() noexcept {
  if (echoOffByUs.load(std::memory_order_acquire)) {
    ::tcsetattr(STDIN_FILENO, TCSANOW, &settingsBeforeEntry);
  }
}

}  // namespace console
