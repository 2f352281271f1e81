/*
 * Checks with real delays that TimeoutTimer runs its task once, not before the delay is over, and
 * that cancelling in time keeps it from running.
 */
#include "console/control/TimeoutTimer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace console {
namespace {

using namespace std::chrono_literals;

TEST(TimeoutTimerTest, RunsTheTaskOnceWhenTheDelayHasPassed) {
  std::atomic<int> runs = 0;
  std::atomic<std::chrono::steady_clock::time_point> ranAt{};
  const auto start = std::chrono::steady_clock::now();
  TimeoutTimer timer(100ms, [&] {
    ranAt = std::chrono::steady_clock::now();
    ++runs;
  });
  std::this_thread::sleep_for(300ms);
  timer.cancel();
  timer.stop();
  EXPECT_EQ(runs, 1);
  EXPECT_GE(ranAt.load() - start, 100ms);
}

TEST(TimeoutTimerTest, CancelledTaskNeverRunsAndStopReturnsAtOnce) {
  std::atomic<int> runs = 0;
  const auto start = std::chrono::steady_clock::now();
  {
    TimeoutTimer timer(10s, [&] { ++runs; });
    timer.cancel();
    timer.stop();
  }
  // The bound is 1 s against a delay of 10 s, so a stop that waited out the delay would fail here.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
  EXPECT_EQ(runs, 0);
}

}  // namespace
}  // namespace console
