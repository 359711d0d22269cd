/*
 * Checks tasks, eager coroutines that pass a result, error or cancellation to whoever awaits them,
 * and the completion sources that settle them from outside. A coroutine runs until it awaits a
 * pending task; setting the source's outcome then resumes the waiting code inside that very call,
 * so most tests need no loop or thread. Handles to one task share its state, including whether its
 * error has been seen, and captured reports show when an unseen error surfaces. The later tests
 * cover abandoned sources, whose waiting frames are destroyed, and long runs and chains of awaits.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Errors.h"
#include "engine/tasks/Task.h"
#include "engine/tasks/TaskCompletionSource.h"
#include "tests/support/ReportCapture.h"

namespace engine {
namespace {

// Sets a flag when the frame that holds it is destroyed.
struct DestroyFlag {
  bool* flag;
  ~DestroyFlag() { *flag = true; }
};

using Reports = testsupport::ReportCapture;

// Holds its own task handle by value, so the awaited state lives as long as this frame. The two
// log entries show which side of the wait has run, and doubling the value tells this task's result
// from the awaited one: 21 becomes 42.
Task<int> Await(Task<int> task, std::vector<std::string>& log) {
  log.push_back("before");
  const int value = co_await task;
  log.push_back("after " + std::to_string(value));
  co_return value * 2;
}

TEST(TaskTest, RunsAtOnceUntilItsFirstPendingWait) {
  TaskCompletionSource<int> source;
  std::vector<std::string> log;
  Task<int> task = Await(source.GetTask(), log);
  EXPECT_EQ(log, std::vector<std::string>{"before"});
  EXPECT_FALSE(task.IsCompleted());
  source.SetResult(21);
  // Resumed inside SetResult.
  EXPECT_EQ(log, (std::vector<std::string>{"before", "after 21"}));
  ASSERT_TRUE(task.IsCompletedSuccessfully());
  EXPECT_EQ(task.Result(), 42);
}

TEST(TaskTest, AwaitingACompletedTaskDoesNotSuspend) {
  std::vector<std::string> log;
  Task<int> task = Await(Task<int>::FromResult(5), log);
  // Both entries are there as soon as the call returns, so the body ran straight through.
  EXPECT_EQ(log, (std::vector<std::string>{"before", "after 5"}));
  EXPECT_EQ(task.Result(), 10);
}

// Catches nothing, so an error or cancellation leaves through co_await and becomes this task's own
// outcome, with the flag still unset.
Task<> Propagate(Task<> inner, bool& reachedEnd) {
  co_await inner;
  reachedEnd = true;
}

struct OutcomeCase {
  const char* name;
  void (*complete)(TaskCompletionSource<>&);
  Task<>::Status status;
  bool reachedEnd;
  const char* forgetReport;  // what Forget reports, or nullptr
};

class TaskOutcomeTest : public ::testing::TestWithParam<OutcomeCase> {};

TEST_P(TaskOutcomeTest, AwaitingCodeSeesTheOutcome) {
  const OutcomeCase& c = GetParam();
  Reports reports;
  TaskCompletionSource<> source;
  bool reachedEnd = false;
  Task<> task = Propagate(source.GetTask(), reachedEnd);
  // Called while the task is pending, so the report can only come later, when the outcome arrives.
  // The handle remains usable for the status checks.
  task.Forget("owner");
  c.complete(source);
  // For CancelledError this shows that a TaskCancelledError given to SetException counts as a
  // cancellation, not as a fault.
  EXPECT_EQ(source.GetTask().GetStatus(), c.status);
  EXPECT_EQ(task.GetStatus(), c.status);  // the awaiting task ends the same way
  EXPECT_EQ(reachedEnd, c.reachedEnd);
  if (c.forgetReport) {
    EXPECT_EQ(reports.lines, std::vector<std::string>{c.forgetReport});
  } else {
    EXPECT_TRUE(reports.lines.empty());
  }
}

// Forget reports a cancellation as well as an error; only success is silent.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, TaskOutcomeTest,
    ::testing::Values(OutcomeCase{"Result", [](TaskCompletionSource<>& s) { s.SetResult(); }, Task<>::Status::Succeeded,
                                  true, nullptr},
                      OutcomeCase{"Error",
                                  [](TaskCompletionSource<>& s) {
                                    s.SetException(std::make_exception_ptr(std::runtime_error("bad")));
                                  },
                                  Task<>::Status::Faulted, false, "owner: bad"},
                      OutcomeCase{"Cancelled", [](TaskCompletionSource<>& s) { s.SetCancelled(); },
                                  Task<>::Status::Cancelled, false, "owner: A task was cancelled."},
                      OutcomeCase{"CancelledError",
                                  [](TaskCompletionSource<>& s) {
                                    s.SetException(std::make_exception_ptr(TaskCancelledError()));
                                  },
                                  Task<>::Status::Cancelled, false, "owner: A task was cancelled."}),
    [](const ::testing::TestParamInfo<OutcomeCase>& info) { return std::string(info.param.name); });

TEST(TaskTest, AwaitingACancelledTaskThrowsTaskCancelledError) {
  bool caught = false;
  auto body = [&]() -> Task<> {
    try {
      co_await Task<>::FromCancelled();
    } catch (const TaskCancelledError&) {
      caught = true;
    }
  };
  Task<> task = body();
  EXPECT_TRUE(caught);
  EXPECT_TRUE(task.IsCompletedSuccessfully());
}

TEST(TaskTest, ErrorThrownBeforeTheFirstWaitFaultsTheTaskInsteadOfTheCaller) {
  auto body = []() -> Task<int> {
    throw std::runtime_error("early");
    // Not reached, but it makes the lambda a coroutine. Without it the throw would go straight to
    // the caller instead of into the task.
    co_return 1;
  };
  Task<int> task = body();
  ASSERT_TRUE(task.IsFaulted());
  EXPECT_EQ(DescribeError(task.Error()), "early");
  // Reading the result of a faulted task throws the stored error again.
  EXPECT_THROW((void)task.Result(), std::runtime_error);
}

TEST(TaskTest, ForgettingAnAlreadyFailedTaskReportsAtOnce) {
  Reports reports;
  // The task has failed before Forget is called, so there is no later completion that could
  // trigger the report. The succeeded task after it adds no line.
  Task<>::FromException(std::make_exception_ptr(std::runtime_error("late"))).Forget("pool");
  Task<>::CompletedTask().Forget("pool");
  EXPECT_EQ(reports.lines, std::vector<std::string>{"pool: late"});
}

Task<> Fail() {
  throw std::runtime_error("lost");
  // Needed only to make this a coroutine, so that the error is stored in the returned task.
  co_return;
}
Task<> Swallow(Task<> task) {
  try {
    co_await task;
  } catch (const std::runtime_error&) {
  }
}
// Awaiting counts as seeing the inner task's error, which then belongs to the task returned here.
// A chain therefore gives one report, from its last task.
Task<> PassOn(Task<> task) { co_await task; }

// Who sees the error of a failed task; when nobody has, it is reported as the task's last handle goes.
struct SeenCase {
  const char* name;
  void (*run)();
  std::vector<std::string> reports;
};

class TaskErrorSeenTest : public ::testing::TestWithParam<SeenCase> {};

TEST_P(TaskErrorSeenTest, ErrorNobodySawIsReportedOnceWhenTheTaskGoes) {
  // Set up before the case runs, because the report is made when the last handle dies inside it.
  Reports reports;
  GetParam().run();
  EXPECT_EQ(reports.lines, GetParam().reports);
}

const std::vector<std::string> kLost{"a task nobody awaited: lost"};

// Copied handles share one task, so two of them still give one report. Awaiting the task or
// reading its error or result counts as seeing it. A cancelled task that nobody awaited is silent,
// unlike one passed to Forget.
INSTANTIATE_TEST_SUITE_P(
    Errors, TaskErrorSeenTest,
    ::testing::Values(SeenCase{"Nobody", [] { (void)Fail(); }, kLost},
                      SeenCase{"NobodyWithTwoHandles",
                               [] {
                                 Task<> a = Fail();
                                 Task<> b = a;
                               },
                               kLost},
                      SeenCase{"NobodyFailedThroughItsSource",
                               [] {
                                 TaskCompletionSource<> source;
                                 Task<> task = source.GetTask();
                                 source.SetException(std::make_exception_ptr(std::runtime_error("lost")));
                               },
                               kLost},
                      SeenCase{"NobodyMadeFailed",
                               [] { (void)Task<>::FromException(std::make_exception_ptr(std::runtime_error("lost"))); },
                               kLost},
                      SeenCase{"NobodyAtTheEndOfAChain", [] { (void)PassOn(PassOn(Fail())); }, kLost},
                      SeenCase{"AnAwaiter", [] { (void)Swallow(Fail()); }, {}},
                      SeenCase{"AReaderOfTheError",
                               [] {
                                 Task<> task = Fail();
                                 (void)task.Error();
                               },
                               {}},
                      SeenCase{"AReaderOfTheResult",
                               [] {
                                 Task<> task = Fail();
                                 EXPECT_THROW(task.Result(), std::runtime_error);
                               },
                               {}},
                      SeenCase{"TheForgettingOwner", [] { Fail().Forget("pool"); }, {"pool: lost"}},
                      SeenCase{"NobodyButItWasCancelled", [] { (void)Task<>::FromCancelled(); }, {}}),
    [](const ::testing::TestParamInfo<SeenCase>& info) { return std::string(info.param.name); });

TEST(TaskTest, EveryAwaiterResumesInTheOrderItBeganToWait) {
  TaskCompletionSource<std::string> source;
  std::vector<std::string> log;
  auto waiter = [&](std::string name) -> Task<> {
    // Each call returns a handle to the same task, so three frames wait on one state and a single
    // SetResult resumes them all.
    const std::string value = co_await source.GetTask();
    log.push_back(name + " " + value);
  };
  Task<> a = waiter("a");
  Task<> b = waiter("b");
  Task<> c = waiter("c");
  source.SetResult("go");
  EXPECT_EQ(log, (std::vector<std::string>{"a go", "b go", "c go"}));
}

TEST(TaskTest, SecondOutcomeIsRefused) {
  TaskCompletionSource<int> source;
  source.SetResult(1);
  // The Try forms answer false where the plain forms throw. Either way the first outcome stays, as
  // the final check for 1 shows.
  EXPECT_FALSE(source.TrySetResult(2));
  EXPECT_FALSE(source.TrySetCancelled());
  EXPECT_THROW(source.SetResult(3), InvalidOperationError);
  EXPECT_THROW(source.SetCancelled(), InvalidOperationError);
  EXPECT_EQ(source.GetTask().Result(), 1);
}

TEST(TaskTest, PendingResultAndNoneTaskAreErrors) {
  TaskCompletionSource<int> source;
  EXPECT_THROW((void)source.GetTask().Result(), InvalidOperationError);
  Task<> none;
  EXPECT_FALSE(none.Valid());
  EXPECT_THROW((void)none.IsCompleted(), NullReferenceError);
  // Awaiting an empty handle throws inside the coroutine, so the error ends up in its task rather
  // than at the caller.
  auto body = [&]() -> Task<> { co_await none; };
  Task<> task = body();
  ASSERT_TRUE(task.IsFaulted());
  EXPECT_THROW(std::rethrow_exception(task.Error()), NullReferenceError);
}

TEST(TaskTest, AbandonedSourceDestroysTheFramesAwaitingIt) {
  bool innerDestroyed = false, outerDestroyed = false;
  Task<> outer;
  {
    TaskCompletionSource<> source;
    auto inner = [&]() -> Task<> {
      DestroyFlag flag{&innerDestroyed};
      co_await source.GetTask();
    };
    auto chain = [&](Task<> awaited) -> Task<> {
      DestroyFlag flag{&outerDestroyed};
      co_await awaited;
    };
    // The inner frame waits for the source and the outer frame for the inner task. When the source
    // dies, the inner frame is destroyed, which leaves its task without anyone to complete it, so
    // the outer frame goes too.
    outer = chain(inner());
    EXPECT_FALSE(innerDestroyed);
  }
  EXPECT_TRUE(innerDestroyed);
  EXPECT_TRUE(outerDestroyed);
  // The handle outlives the destroyed frame and can still be asked for its state.
  EXPECT_FALSE(outer.IsCompleted());  // it never completes
}

// Nothing can complete the task any more, so a frame that begins to wait for it later is reclaimed at once too.
TEST(TaskTest, FrameThatAwaitsAnAlreadyAbandonedTaskIsDestroyed) {
  bool destroyed = false, outerDestroyed = false, reachedEnd = false;
  Task<> abandoned;
  {
    TaskCompletionSource<> source;
    abandoned = source.GetTask();
  }
  auto body = [&]() -> Task<> {
    DestroyFlag flag{&destroyed};
    co_await abandoned;
    reachedEnd = true;
  };
  auto chain = [&](Task<> awaited) -> Task<> {
    DestroyFlag flag{&outerDestroyed};
    co_await awaited;
    reachedEnd = true;
  };
  Task<> task = chain(body());
  // Checked right after the call: both frames were reclaimed while it ran, not when a handle was
  // dropped.
  EXPECT_TRUE(destroyed);
  EXPECT_TRUE(outerDestroyed);  // the reclaimed frame's own task is abandoned in turn
  EXPECT_FALSE(reachedEnd);
  EXPECT_FALSE(task.IsCompleted());
  EXPECT_FALSE(abandoned.IsCompleted());
}

TEST(TaskTest, AwaitingCodeMayDestroyTheSourceThatResumedIt) {
  auto source = std::make_unique<TaskCompletionSource<int>>();
  std::vector<int> log;
  auto waiter = [&]() -> Task<> {
    log.push_back(co_await source->GetTask());
    // SetResult is still running and has a second waiter to resume, so after the first resumption
    // it must not depend on the source object. The second waiter still gets 7 and logs 8.
    source.reset();  // inside SetResult of this very source
  };
  auto second = [&](Task<int> task) -> Task<> { log.push_back(co_await task + 1); };
  Task<> a = waiter();
  Task<> b = second(source->GetTask());
  source->SetResult(7);
  EXPECT_EQ(log, (std::vector<int>{7, 8}));
  EXPECT_TRUE(a.IsCompletedSuccessfully());
  EXPECT_TRUE(b.IsCompletedSuccessfully());
}

Task<int> Immediate(int i) { co_return i; }

// Eager tasks that are complete when awaited must not nest frames on the stack.
TEST(TaskTest, MillionAwaitsOfCompletedTasksKeepTheStackFlat) {
  auto body = []() -> Task<long long> {
    // The sum of 0 to 999,999 is 499,999,500,000, which does not fit in 32 bits.
    long long sum = 0;
    for (int i = 0; i < 1'000'000; ++i) sum += co_await Immediate(i);
    co_return sum;
  };
  Task<long long> task = body();
  EXPECT_EQ(task.Result(), 499'999'500'000LL);
}

TEST(TaskTest, LongChainOfCompletionsResumesEveryLink) {
  TaskCompletionSource<int> source;
  auto link = [](Task<int> previous) -> Task<int> { co_return co_await previous + 1; };
  Task<int> task = source.GetTask();
  // Each new frame keeps the previous task in its parameter, so replacing the handle here does not
  // release the earlier links. Each link adds 1, so a source result of 0 arrives as 1000.
  for (int i = 0; i < 1000; ++i) task = link(task);
  source.SetResult(0);
  EXPECT_EQ(task.Result(), 1000);
}

}  // namespace
}  // namespace engine
