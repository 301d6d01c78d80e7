#include "platform/ads_sdk/network_worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ads_test_support.h"
#include "platform/core/log.h"

namespace ny::ads_sdk {
namespace {

using testing::Recorder;

TEST(NetworkWorker, RunsTasksInDueOrderOnItsOwnThread) {
  Recorder r;
  NetworkWorker w("test", 0.001);
  // Posted in one order, due in another; equal delays keep their posting order.
  w.post_after(30.0, [&] { r.add("c"); });
  w.post_after(10.0, [&] { r.add("a1"); });
  w.post_after(10.0, [&] { r.add("a2"); });
  w.post_after(20.0, [&] { r.add("b"); });
  ASSERT_TRUE(r.wait_for("c"));
  EXPECT_EQ(r.events(), (std::vector<std::string>{"a1", "a2", "b", "c"}));
  EXPECT_TRUE(r.all_on(w.thread_id()));
  EXPECT_NE(w.thread_id(), std::this_thread::get_id());
}

TEST(NetworkWorker, StopDropsWhatIsStillQueuedAndReleasesIt) {
  auto held = std::make_shared<int>(1);
  std::atomic<bool> ran{false};
  {
    NetworkWorker w("test", 1.0);
    w.post_after(3600.0, [held, &ran] { ran = true; });
    EXPECT_EQ(held.use_count(), 2);
  }  // joins without waiting out the hour
  EXPECT_FALSE(ran);
  EXPECT_EQ(held.use_count(), 1);
}

TEST(NetworkWorker, PostAfterStopIsDropped) {
  NetworkWorker w("test", 0.0);
  w.stop();
  auto held = std::make_shared<int>(1);
  w.post([held] {});
  EXPECT_EQ(held.use_count(), 1);
}

TEST(NetworkWorker, WaitIdleReturnsOnlyAfterTheRunningTaskEnds) {
  NetworkWorker w("test", 0.0);
  std::mutex gate;
  std::unique_lock hold(gate);
  Recorder r;
  std::atomic<bool> finished{false};
  w.post([&] {
    r.add("started");
    std::lock_guard wait_here(gate);
    finished = true;
  });
  ASSERT_TRUE(r.wait_for("started"));
  std::thread waiter([&] {
    w.wait_idle();
    r.add(finished ? "idle after task" : "idle too early");
  });
  hold.unlock();
  waiter.join();
  EXPECT_EQ(r.count("idle after task"), 1);
}

TEST(NetworkWorker, WaitIdleFromATaskDoesNotDeadlock) {
  NetworkWorker w("test", 0.0);
  Recorder r;
  w.post([&] {
    w.wait_idle();
    r.add("done");
  });
  EXPECT_TRUE(r.wait_for("done"));
}

TEST(NetworkWorker, ATaskCanStopItsOwnWorker) {
  auto w = std::make_unique<NetworkWorker>("test", 0.0);
  Recorder r;
  NetworkWorker* raw = w.get();
  raw->post([&] {
    w.reset();  // the network's owner goes away from inside one of its handlers
    r.add("destroyed");
  });
  EXPECT_TRUE(r.wait_for("destroyed"));
}

TEST(NetworkWorker, AThrowingTaskIsLoggedAndTheWorkerGoesOn) {
  LogCapture log;
  NetworkWorker w("test", 0.0);
  Recorder r;
  w.post([] { throw std::runtime_error("boom"); });
  w.post([&] { r.add("after"); });
  ASSERT_TRUE(r.wait_for("after"));
  EXPECT_EQ(log.count(LogLevel::Error, "boom"), 1);
}

TEST(NetworkWorker, SecondsUntilCountsSimulatedTime) {
  NetworkWorker w("test", 0.001);
  const auto later = w.due_in(1000.0);  // one wall-clock second
  const double left = w.seconds_until(later);
  EXPECT_GT(left, 0.0);
  EXPECT_LE(left, 1000.0);
  EXPECT_EQ(w.seconds_until(NetworkWorker::Clock::now()), 0.0);
}

// A driven clock moves only when told to; settle() returns once everything the clock has reached
// has run, tasks those tasks posted for now included, and nothing later has.
// The driven clock's order is the same whether the worker has a thread of its own or runs its
// tasks inside the frame's calls (a build without threads): a seed plays the same night in both.
class DrivenWorker : public ::testing::TestWithParam<NetworkWorker::Threading> {};

TEST_P(DrivenWorker, RunsWhatTheClockHasReachedAndNothingMore) {
  NetworkWorker w("test", 1.0, NetworkWorker::ClockKind::Driven, GetParam());
  std::mutex m;
  std::vector<std::string> ran;
  auto note = [&](std::string what) {
    std::lock_guard lock(m);
    ran.push_back(std::move(what));
  };
  auto seen = [&] {
    std::lock_guard lock(m);
    return ran;
  };
  w.post_after(1.0, [&] {
    note("a");
    w.post([&] { note("a then"); });
    w.post_after(5.0, [&] { note("a later"); });
  });
  w.post_after(2.0, [&] { note("b"); });
  w.post([&] { note("now"); });
  w.settle();
  EXPECT_EQ(seen(), (std::vector<std::string>{"now"}));

  // Wall time moves nothing: a wall-clock worker's task posted for 0.02 s runs, the driven
  // worker's twin does not, though the driven worker has woken and run a task since.
  NetworkWorker witness("witness", 1.0);
  std::atomic<bool> witnessed{false};
  witness.post_after(0.02, [&] { witnessed = true; });
  w.post_after(0.02, [&] { note("wall"); });
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!witnessed && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(witnessed);
  w.post([&] { note("woken"); });
  w.settle();
  EXPECT_EQ(seen(), (std::vector<std::string>{"now", "woken"}));
  w.advance(1.5);
  w.settle();
  EXPECT_EQ(seen(), (std::vector<std::string>{"now", "woken", "wall", "a", "a then"}));
  const double left = w.seconds_until(w.due_in(3.0));
  EXPECT_DOUBLE_EQ(left, 3.0);
  w.advance(10.0);
  w.settle();
  EXPECT_EQ(seen(),
            (std::vector<std::string>{"now", "woken", "wall", "a", "a then", "b", "a later"}));
  EXPECT_EQ(w.clock(), NetworkWorker::ClockKind::Driven);
}

// On the driven clock a task the game posts waits for the frame to wait for the worker (its
// advance or settle): it never runs beside the frame. Three networks' events then reach the
// game in the order the frame settles them, not in the order their threads happen to run, and a
// seed plays the same night on a busy machine as on an idle one.
TEST_P(DrivenWorker, TheGamesTasksRunOnlyWhileTheFrameWaits) {
  NetworkWorker a("a", 1.0, NetworkWorker::ClockKind::Driven, GetParam());
  NetworkWorker b("b", 1.0, NetworkWorker::ClockKind::Driven, GetParam());
  std::mutex m;
  std::vector<std::string> ran;
  auto note = [&](std::string what) {
    std::lock_guard lock(m);
    ran.push_back(std::move(what));
  };
  auto seen = [&] {
    std::lock_guard lock(m);
    return ran;
  };
  // Posted in the opposite order to the settling, each with a follow-up its own thread posts.
  b.post([&] {
    note("b");
    b.post([&] { note("b then"); });
  });
  a.post([&] {
    note("a");
    a.post([&] { note("a then"); });
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(seen().empty()) << "nothing ran beside the frame";
  a.advance(0.016);
  a.settle();
  EXPECT_EQ(seen(), (std::vector<std::string>{"a", "a then"}));
  b.advance(0.016);
  b.settle();
  EXPECT_EQ(seen(), (std::vector<std::string>{"a", "a then", "b", "b then"}));
}

INSTANTIATE_TEST_SUITE_P(NetworkWorker, DrivenWorker,
                         ::testing::Values(NetworkWorker::Threading::OwnThread,
                                           NetworkWorker::Threading::Caller),
                         [](const auto& param_info) {
                           return param_info.param == NetworkWorker::Threading::Caller
                                      ? "OnTheCaller"
                                      : "OnItsThread";
                         });

// Without a thread of its own, a task runs on the thread that settles, and knows it is on the
// worker: a task that waits for its own worker does not wait for itself.
TEST(NetworkWorker, OnTheCallerATaskRunsInsideSettleAndMayWaitForItsWorker) {
  NetworkWorker w("test", 1.0, NetworkWorker::ClockKind::Driven, NetworkWorker::Threading::Caller);
  std::thread::id ran_on;
  bool on_worker = false;
  w.post([&] {
    ran_on = std::this_thread::get_id();
    on_worker = w.on_worker_thread();
    w.wait_idle();
    w.settle();
  });
  EXPECT_FALSE(w.on_worker_thread());
  w.settle();
  EXPECT_EQ(ran_on, std::this_thread::get_id());
  EXPECT_TRUE(on_worker);
  EXPECT_FALSE(w.on_worker_thread());
}

TEST(NetworkWorker, AdvanceDoesNothingOnTheWallClockAndSettleEndsWithTheWorker) {
  NetworkWorker w("test", 1.0);
  std::atomic<bool> ran{false};
  w.post_after(3600.0, [&] { ran = true; });
  w.advance(7200.0);
  w.settle();  // nothing due on the wall clock: returns at once
  EXPECT_FALSE(ran);
  w.stop();
  w.settle();
}

}  // namespace
}  // namespace ny::ads_sdk
