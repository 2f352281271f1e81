#include "console/SignalHandlers.h"

#include <pthread.h>

#include <cerrno>
#include <csignal>
#include <system_error>

namespace console {

namespace {

// Every signal whose default action ends the process and that can reach the console at a
// prompt, other than SIGPIPE, which the console ignores.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2};
// Job control: the keyboard's stop key, and reading or switching the terminal from the
// background.
constexpr int kStoppingSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};

void setAction(int signalNumber, const struct sigaction& action,
               struct sigaction* previous = nullptr) {
  if (sigaction(signalNumber, &action, previous) != 0) {
    throw std::system_error(errno, std::generic_category(), "sigaction");
  }
}

void run(const std::atomic<SignalHandlers::Step>& step) noexcept {
  if (const SignalHandlers::Step function = step.load(); function != nullptr) function();
}

}  // namespace

std::atomic<SignalHandlers::Step> SignalHandlers::restore_{nullptr};
std::atomic<SignalHandlers::Step> SignalHandlers::resume_{nullptr};
std::atomic<SignalHandlers::Step> SignalHandlers::discard_{nullptr};
std::atomic<SignalHandlers::Step> SignalHandlers::last_{nullptr};

void SignalHandlers::install(const Steps& steps) {
  restore_.store(steps.restore);
  resume_.store(steps.resume);
  discard_.store(steps.discard);
  last_.store(steps.last);

  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  setAction(SIGCHLD, byDefault);

  // One handler at a time: a signal that comes while another is handled waits until that one
  // has ended or stopped and continued the process. SIGTTOU among them also lets the handlers
  // switch echo from the background.
  sigset_t handled;
  sigemptyset(&handled);
  for (int signalNumber : kEndingSignals) sigaddset(&handled, signalNumber);
  for (int signalNumber : kStoppingSignals) sigaddset(&handled, signalNumber);

  const auto installEach = [&handled](const auto& signalNumbers, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_mask = handled;
    action.sa_flags = flags;
    for (int signalNumber : signalNumbers) {
      struct sigaction previous {};
      if (sigaction(signalNumber, nullptr, &previous) != 0) {
        throw std::system_error(errno, std::generic_category(), "sigaction");
      }
      // A signal that the parent chose to ignore (a background job, nohup) stays ignored.
      if (previous.sa_handler == SIG_IGN) continue;
      setAction(signalNumber, action);
    }
  };
  installEach(kEndingSignals, &SignalHandlers::handleEnd, 0);
  // A stop is to be as invisible to the interrupted call as the default stop is.
  installEach(kStoppingSignals, &SignalHandlers::handleStop, SA_RESTART);
}

void SignalHandlers::handleEnd(int signalNumber) {
  const int savedErrno = errno;
  run(restore_);
  run(discard_);
  run(last_);
  // The signal is blocked while this runs, so the raised one is delivered, with its default
  // action, as soon as the handler returns.
  std::signal(signalNumber, SIG_DFL);
  std::raise(signalNumber);
  errno = savedErrno;
}

void SignalHandlers::handleStop(int signalNumber) {
  const int savedErrno = errno;
  run(restore_);
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  struct sigaction ours {};
  sigaction(signalNumber, &byDefault, &ours);
  // Pending while blocked here; unblocking it lets its default action stop the process, and
  // the call returns once the process continues. (A process group without a job-control
  // parent is not stopped: the signal is dropped and the entry goes on at once.)
  std::raise(signalNumber);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signalNumber);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  pthread_sigmask(SIG_BLOCK, &only, nullptr);
  sigaction(signalNumber, &ours, nullptr);
  run(resume_);
  errno = savedErrno;
}

}  // namespace console
