#include "console/SignalHandlers.h"

#include <cerrno>
#include <csignal>
#include <system_error>

#include "console/system/AtomicFileWriter.h"
#include "console/terminal/StandardWrappedConsole.h"

namespace console {

namespace {

constexpr int kHandledSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

}  // namespace

std::atomic<SignalHandlers::LastStep> SignalHandlers::lastStep_{nullptr};

void SignalHandlers::install(LastStep lastStep) {
  lastStep_.store(lastStep);

  struct sigaction action {};
  action.sa_handler = &SignalHandlers::handle;
  // One handler at a time: a second signal waits until the first has ended the process.
  sigemptyset(&action.sa_mask);
  for (int signalNumber : kHandledSignals) {
    sigaddset(&action.sa_mask, signalNumber);
  }

  for (int signalNumber : kHandledSignals) {
    struct sigaction previous {};
    if (sigaction(signalNumber, nullptr, &previous) != 0) {
      throw std::system_error(errno, std::generic_category(), "sigaction");
    }
    // A signal that the parent chose to ignore (a background job, nohup) stays ignored.
    if (previous.sa_handler == SIG_IGN) {
      continue;
    }
    if (sigaction(signalNumber, &action, nullptr) != 0) {
      throw std::system_error(errno, std::generic_category(), "sigaction");
    }
  }
}

void SignalHandlers::handle(int signalNumber) {
  const int savedErrno = errno;
  StandardWrappedConsole::restoreEchoAfterSignal();
  AtomicFileWriter::removeTemporaryAfterSignal();
  LastStep lastStep = lastStep_.load();
  if (lastStep != nullptr) {
    lastStep();
  }
  // The signal is blocked while this runs, so the raised one is delivered, with its default
  // action, as soon as the handler returns.
  std::signal(signalNumber, SIG_DFL);
  std::raise(signalNumber);
  errno = savedErrno;
}

}  // namespace console
