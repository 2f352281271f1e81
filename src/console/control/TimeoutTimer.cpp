/*
 * Runs a task on its own thread at a deadline, unless done_ is set first. The mutex decides which
 * side wins, and the destructor cancels before it joins, so that it does not sit out the delay.
 */
#include "console/control/TimeoutTimer.h"

#include <utility>

namespace console {

TimeoutTimer::TimeoutTimer(std::chrono::milliseconds delay, std::function<void()> task)
    : task_(std::move(task)) {
  const auto deadline = std::chrono::steady_clock::now() + delay;
  thread_ = std::thread([this, deadline] { run(deadline); });
}

TimeoutTimer::~TimeoutTimer() {
  cancel();
  stop();
}

void TimeoutTimer::cancel() noexcept {
  {
    const std::lock_guard lock(mutex_);
    done_ = true;
  }
  wakeUp_.notify_all();
}

void TimeoutTimer::stop() noexcept {
  if (thread_.joinable()) {
    thread_.join();
  }
}

void TimeoutTimer::run(std::chrono::steady_clock::time_point deadline) {
  {
    std::unique_lock lock(mutex_);
    // A steady-clock deadline: setting the wall clock neither shortens nor stretches it.
    if (wakeUp_.wait_until(lock, deadline, [this] { return done_; })) {
      return;
    }
    // The task runs after the lock is released, so cancel() does not wait for it; stop() does.
    done_ = true;
  }
  task_();
}

}  // namespace console
