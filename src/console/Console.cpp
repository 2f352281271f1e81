#include "console/Console.h"

#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "console/SignalHandlers.h"
#include "console/routines/MainRoutine.h"
#include "console/system/AtomicFileWriter.h"
#include "console/system/StandardApplianceService.h"
#include "console/terminal/ConsoleUnavailableException.h"
#include "console/terminal/EndOfInputException.h"
#include "console/terminal/StandardWrappedConsole.h"
#include "console/terminal/TerminalEcho.h"
#include "console/text/Errors.h"
#include "console/text/WriteAll.h"

namespace console {

std::atomic<bool> Console::exitedNormally_{false};

void Console::main(std::span<char* const> /*arguments*/) {
  std::string report;
  try {
    run();
    return;
  } catch (const std::exception& error) {
    report = describeError(error);
  } catch (...) {
    report = "unknown error\n";
  }
  // Nothing is left to tell a failure of this write to.
  (void)writeAll(STDERR_FILENO, report);
  // std::exit, not a plain return or abort: the shutdown sequence, and with it the hook, runs.
  std::exit(1);
}

void Console::run() {
  std::unique_ptr<StandardWrappedConsole> terminal;
  try {
    terminal = std::make_unique<StandardWrappedConsole>();
  } catch (const ConsoleUnavailableException& error) {
    (void)writeAll(STDERR_FILENO, std::string(error.what()) + "\n");
    std::exit(2);
  }
  // The two things to do on every way out, in this order: switch echo back on if a password
  // entry has it off, then end the terminal line. A signal runs them itself, with the removal
  // of a half-done save's temporary file between them (an orderly end removes it by
  // unwinding). At an orderly end std::atexit runs its handlers in reverse order of
  // registration, so the echo restore, registered at the first password entry (after this),
  // runs before the hook.
  SignalHandlers::install({.restore = &TerminalEcho::restoreAfterSignal,
                           .resume = &TerminalEcho::resumeAfterStop,
                           .discard = &AtomicFileWriter::removeTemporaryAfterSignal,
                           .last = &Console::shutdownHook});
  if (std::atexit(&Console::runShutdownHook) != 0) {
    throw std::runtime_error("Cannot register the shutdown hook");
  }

  StandardApplianceService service;
  routines::MainRoutine mainRoutine(*terminal, service);
  try {
    mainRoutine.execute();
  } catch (const EndOfInputException&) {
    // Input ended mid-line: move the cursor off it before the shell prompt appears.
    terminal->println("");
  }
  exitedNormally_.store(true);
}

void Console::shutdownHook() noexcept {
  if (!exitedNormally_.load()) {
    (void)writeAll(STDOUT_FILENO, "\n");
  }
}

void Console::runShutdownHook() noexcept {
  try {
    std::thread hook(&Console::shutdownHook);
    hook.join();
  } catch (...) {
    // No thread to be had: ending the line matters more than where it is done.
    shutdownHook();
  }
}

}  // namespace console
