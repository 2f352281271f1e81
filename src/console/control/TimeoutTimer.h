#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace console {

// A thread of its own that runs one task once, when a delay has passed on the steady clock,
// unless it is cancelled first.
class TimeoutTimer {
 public:
  // Starts the thread; the delay counts from now. `task` must not throw. Throws
  // std::system_error when the thread cannot be started.
  TimeoutTimer(std::chrono::milliseconds delay, std::function<void()> task);
  // Cancels, then stops.
  ~TimeoutTimer();

  TimeoutTimer(const TimeoutTimer&) = delete;
  TimeoutTimer& operator=(const TimeoutTimer&) = delete;

  // Keeps the task from starting if it has not started yet; a task already running is let
  // finish. Later calls do nothing.
  void cancel() noexcept;

  // Ends the thread. After cancel() this returns at once: the thread has only to wake and
  // leave, or to finish a task already started, which must not block.
  void stop() noexcept;

 private:
  void run(std::chrono::steady_clock::time_point deadline);

  std::mutex mutex_;
  std::condition_variable wakeUp_;
  bool done_ = false;  // cancelled, or the task has started
  std::function<void()> task_;
  std::thread thread_;  // last, so that it starts after everything it uses
};

}  // namespace console
