/*
 * Checks that a WorkerGroup runs work on another thread, reports each outcome on the owner's
 * thread, and contains exceptions. Reports arrive through the owner's GLib main context, so a test
 * must either iterate that context or drain the group before it looks at outcomes. The fixture
 * gives each test a fresh context to keep reports from crossing between tests.
 */
#include "platform/glib/workers.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace nakhlora {
namespace {

using Outcome = WorkerGroup::Outcome;

// Each test owns a main context, as the program's main thread does.
class WorkerGroupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    context_ = g_main_context_new();
    // Must precede creation of the group in the test body, so that this context is the thread's
    // default by then.
    g_main_context_push_thread_default(context_);
  }
  void TearDown() override {
    g_main_context_pop_thread_default(context_);
    g_main_context_unref(context_);
  }
  // Tests the condition first, then blocks for an event each round; a condition that no dispatched
  // event makes true hangs the test.
  void run_until(const std::function<bool()>& done) {
    while (!done()) g_main_context_iteration(context_, TRUE);
  }

  GMainContext* context_ = nullptr;
};

TEST_F(WorkerGroupTest, WorkRunsOnAWorkerAndReportsBackOnTheOwnersThread) {
  WorkerGroup workers;
  const auto owner = std::this_thread::get_id();
  std::thread::id worker;
  std::vector<Outcome> outcomes;
  bool done_on_owner = false;
  workers.run([&](GCancellable*) { worker = std::this_thread::get_id(); },
              [&](Outcome outcome) {
                outcomes.push_back(outcome);
                done_on_owner = std::this_thread::get_id() == owner;
              });
  // Still 1 even if the worker has already returned, because this thread has not yet run the
  // context that delivers the report.
  EXPECT_EQ(workers.running(), 1u);
  run_until([&] { return !outcomes.empty(); });
  EXPECT_EQ(outcomes, std::vector{Outcome::done});
  EXPECT_NE(worker, owner);
  EXPECT_TRUE(done_on_owner);
  EXPECT_EQ(workers.running(), 0u);
}

TEST_F(WorkerGroupTest, DrainCancelsAndWaitsForEveryPieceAndItsReport) {
  auto workers = std::make_unique<WorkerGroup>();
  // Atomic because three workers increment it, while outcomes needs no lock as reports run on this
  // thread.
  std::atomic<int> started = 0;
  std::vector<Outcome> outcomes;
  // Each piece runs until it is told to stop: only draining ends them.
  for (int i = 0; i < 3; ++i) {
    workers->run(
        [&](GCancellable* cancellable) {
          ++started;
          while (!g_cancellable_is_cancelled(cancellable)) std::this_thread::yield();
        },
        [&](Outcome outcome) { outcomes.push_back(outcome); });
  }
  while (started < 3) std::this_thread::yield();
  // All three pieces are already running here, so each returns normally once cancelled and reports
  // done, not cancelled.
  workers->drain();
  EXPECT_EQ(outcomes, (std::vector{Outcome::done, Outcome::done, Outcome::done}));
  EXPECT_EQ(workers->running(), 0u);

  // Afterwards, work is not started at all, and its report still comes.
  bool ran = false;
  workers->run([&](GCancellable*) { ran = true; }, [&](Outcome outcome) { outcomes.push_back(outcome); });
  workers.reset();  // drains
  EXPECT_FALSE(ran);
  EXPECT_EQ(outcomes.back(), Outcome::cancelled);
}

TEST_F(WorkerGroupTest, ExceptionsStopAtTheGroup) {
  WorkerGroup workers;
  std::vector<Outcome> outcomes;
  workers.run([](GCancellable*) { throw std::runtime_error("worker"); },
              [&](Outcome outcome) { outcomes.push_back(outcome); });
  // A thrown int is not a std::exception, so this covers the catch-all path.
  workers.run([](GCancellable*) { throw 42; }, [&](Outcome outcome) { outcomes.push_back(outcome); });
  // The work succeeds but its report throws before recording anything, which is why only two
  // outcomes are expected; the running count must still reach zero for the loop below to end.
  workers.run([](GCancellable*) {}, [](Outcome) { throw std::bad_alloc(); });
  run_until([&] { return workers.running() == 0; });
  EXPECT_EQ(outcomes, (std::vector{Outcome::failed, Outcome::failed}));
}

}  // namespace
}  // namespace nakhlora
