/*
 * Checks how ObjectPool and MultiObjectPool hand out, take back and replace scene objects made
 * from templates. The fixture loads two small templates from a scratch folder and gives each test
 * a running engine and a pool for the gem template. Objects come back either directly through
 * Add() or when a task ends, and the tests drive that task by hand, through a
 * TaskCompletionSource, or with a timed delay. The rest covers destroyed objects, failed returns,
 * pools that go away early and pools kept apart by template.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Errors.h"
#include "engine/data/AssetDatabase.h"
#include "engine/data/Template.h"
#include "engine/tasks/TaskCompletionSource.h"
#include "game/helpers/MultiObjectPool.h"
#include "game/helpers/ObjectPool.h"
#include "game/helpers/SingletonHelper.h"
#include "game/helpers/TaskUtils.h"
#include "tests/support/ReportCapture.h"
#include "tests/support/ScratchFolder.h"

namespace SceneHelpers {
namespace {

using engine::Ref;
using engine::SceneObject;
using engine::Task;
using engine::TaskCompletionSource;
using engine::Template;

using Reports = testsupport::ReportCapture;

// Two one-object templates in a folder of their own.
class Templates {
 public:
  // Neither file gives its object a name; the tests expect copies to be called gem and coin, after
  // the files. The coin is saved inactive, which lets a test tell the two templates apart by more
  // than their name.
  Templates() {
    Write("gem.json", R"({"type": "Template", "root": {"position": [1, 2, 3]}})");
    Write("coin.json", R"({"type": "Template", "root": {"active": false}})");
    database_ = std::make_unique<engine::AssetDatabase>(root_);
    gem = database_->Load<Template>("gem.json");
    coin = database_->Load<Template>("coin.json");
  }
  Ref<Template> gem, coin;

 private:
  void Write(const std::string& name, const std::string& text) { std::ofstream(root_ / name) << text; }

  testsupport::ScratchFolder scratch_{"jetstack-pool"};
  // Declared after scratch_ because it is initialised from it, and before the constructor body
  // that writes into the folder.
  const std::filesystem::path root_ = scratch_.Path();
  std::unique_ptr<engine::AssetDatabase> database_;  // goes before the folder
};

// Members are destroyed in reverse order: first the pool, then the engine with its scene, then the
// templates.
class ObjectPoolTest : public ::testing::Test {
 protected:
  ObjectPoolTest() {
    SingletonHelper::RegisterHook();
    engine.LoadScene("pools", nullptr);
  }

  Templates templates;  // outlives the engine's copies
  engine::Engine engine;
  ObjectPool pool{templates.gem};
};

TEST_F(ObjectPoolTest, EmptyPoolMakesACopyOfItsTemplate) {
  SceneObject& made = pool.GetOrInstantiate();
  EXPECT_EQ(made.Name(), "gem");
  EXPECT_EQ(made.GetTransform().Position(), glm::vec3(1, 2, 3));
  EXPECT_EQ(made.GetTransform().Parent(), nullptr);
  EXPECT_NE(&pool.GetOrInstantiate(), &made);  // nothing was stored
}

TEST_F(ObjectPoolTest, StoredObjectIsHandedOutAgainAsItWasStored) {
  SceneObject& made = pool.GetOrInstantiate();
  made.SetActive(false);
  pool.Add(made);
  SceneObject& again = pool.GetOrInstantiate();
  EXPECT_EQ(&again, &made);
  EXPECT_FALSE(again.ActiveSelf());  // the pool never shows or hides
  EXPECT_EQ(pool.StoredCount(), 0u);
}

// If the second Add() made another entry, two later calls would hand the same object to two users.
// The last line checks that the second call makes a fresh copy.
TEST_F(ObjectPoolTest, AddingTwiceStoresOnce) {
  SceneObject& made = pool.GetOrInstantiate();
  pool.Add(made);
  pool.Add(made);
  EXPECT_EQ(pool.StoredCount(), 1u);
  EXPECT_EQ(&pool.GetOrInstantiate(), &made);
  EXPECT_NE(&pool.GetOrInstantiate(), &made);
}

// One call must get past both dead entries. It drops them, leaving a count of 0, and falls back to
// the template.
TEST_F(ObjectPoolTest, DestroyedStoredObjectsAreDroppedAndACopyIsMade) {
  SceneObject& a = pool.GetOrInstantiate();
  SceneObject& b = pool.GetOrInstantiate();
  pool.Add(a);
  pool.Add(b);
  engine.DestroyImmediate(a);
  engine.DestroyImmediate(b);
  SceneObject& made = pool.GetOrInstantiate();
  EXPECT_TRUE(made.ActiveSelf());
  EXPECT_EQ(pool.StoredCount(), 0u);
}

// The survivor sits in the middle of five, with two destroyed objects on each side, so it is found
// whichever end the pool searches from.
TEST_F(ObjectPoolTest, LiveObjectIsFoundBehindDestroyedOnes) {
  std::vector<SceneObject*> made;
  for (int i = 0; i < 5; ++i) made.push_back(&pool.GetOrInstantiate());
  for (SceneObject* object : made) pool.Add(*object);
  Ref<SceneObject> survivor(made[2]);
  for (SceneObject* object : made) {
    if (object != made[2]) engine.DestroyImmediate(*object);
  }
  EXPECT_EQ(&pool.GetOrInstantiate(), survivor.Get());
}

TEST_F(ObjectPoolTest, ObjectStillPendingDestructionIsLive) {
  SceneObject& made = pool.GetOrInstantiate();
  pool.Add(made);
  engine.Destroy(made);  // gone at the end of the frame, alive until then
  EXPECT_EQ(&pool.GetOrInstantiate(), &made);
}

// A task that is already complete stores the object during the very call that hands it out. The
// caller then holds an object that the next call gives out again.
TEST_F(ObjectPoolTest, AlreadyCompletedReturnTaskStoresTheObjectBeforeTheCallReturns) {
  SceneObject& made = pool.GetOrInstantiate(Task<>::CompletedTask());
  EXPECT_TRUE(pool.Contains(made));
  EXPECT_EQ(&pool.GetOrInstantiate(), &made);
}

TEST_F(ObjectPoolTest, ReturnWaitsForItsTask) {
  TaskCompletionSource<> done;
  SceneObject& made = pool.GetOrInstantiate(done.GetTask());
  EXPECT_FALSE(pool.Contains(made));
  done.SetResult();
  EXPECT_TRUE(pool.Contains(made));
}

// A pending return is not cancelled by anything, not even by the object being in use again.
TEST_F(ObjectPoolTest, PendingReturnStoresTheObjectEvenWhileItIsInUseAgain) {
  TaskCompletionSource<> done;
  SceneObject& made = pool.GetOrInstantiate(done.GetTask());
  pool.Add(made);
  EXPECT_EQ(&pool.GetOrInstantiate(), &made);  // handed out again, in use
  done.SetResult();
  EXPECT_TRUE(pool.Contains(made));
  EXPECT_EQ(&pool.GetOrInstantiate(), &made);
}

TEST_F(ObjectPoolTest, TwoReturnsOnOneTaskStoreBothObjects) {
  TaskCompletionSource<> done;
  SceneObject& a = pool.GetOrInstantiate(done.GetTask());
  SceneObject& b = pool.GetOrInstantiate(done.GetTask());
  done.SetResult();
  EXPECT_TRUE(pool.Contains(a));
  EXPECT_TRUE(pool.Contains(b));
}

TEST_F(ObjectPoolTest, DestroyedObjectReturnedLaterIsSkipped) {
  TaskCompletionSource<> done;
  SceneObject& made = pool.GetOrInstantiate(done.GetTask());
  Ref<SceneObject> gone(made);
  engine.DestroyImmediate(made);
  done.SetResult();
  // The pool does not look at the object when the return fires, so the dead entry counts as 1
  // until the next request meets it and drops it.
  EXPECT_EQ(pool.StoredCount(), 1u);  // stored, then dropped when met
  EXPECT_NE(Ref<SceneObject>(pool.GetOrInstantiate()), gone);
  EXPECT_EQ(pool.StoredCount(), 0u);
}

// One way for a return task to end without success, and the single line the pool must report for
// it.
struct FailedReturn {
  const char* name;
  std::function<void(TaskCompletionSource<>&)> end;
  const char* report;
};

class FailedReturnTest : public ObjectPoolTest, public ::testing::WithParamInterface<FailedReturn> {};

TEST_P(FailedReturnTest, LeavesTheObjectOutAndIsReported) {
  // The capture has to exist before the task ends, because the report is made while end() runs.
  Reports reports;
  TaskCompletionSource<> done;
  SceneObject& made = pool.GetOrInstantiate(done.GetTask());
  GetParam().end(done);
  EXPECT_FALSE(pool.Contains(made));
  // The report names the pool's template and gives the message of the error, and comparing the
  // whole list also rules out a second report.
  EXPECT_EQ(reports.lines, std::vector<std::string>{GetParam().report});
}

INSTANTIATE_TEST_SUITE_P(
    Failures, FailedReturnTest,
    ::testing::Values(FailedReturn{"Cancelled", [](TaskCompletionSource<>& s) { s.SetCancelled(); },
                                   "ObjectPool::AddOnComplete(gem): A task was cancelled."},
                      FailedReturn{"Error",
                                   [](TaskCompletionSource<>& s) {
                                     s.SetException(std::make_exception_ptr(engine::InvalidOperationError("late")));
                                   },
                                   "ObjectPool::AddOnComplete(gem): late"}),
    [](const ::testing::TestParamInfo<FailedReturn>& info) { return std::string(info.param.name); });

// Without the host object the timed wait is cancelled at once, so the report is there when the
// call returns and no frame is needed.
TEST_F(ObjectPoolTest, ReturnTaskStartedWithoutAHostIsReportedAndLeavesTheObjectOut) {
  engine.DestroyImmediate(SingletonHelper::HostObject());
  Reports reports;
  SceneObject& made = pool.GetOrInstantiate(0.5f);
  EXPECT_FALSE(pool.Contains(made));
  EXPECT_EQ(reports.lines, std::vector<std::string>{"ObjectPool::AddOnComplete(gem): A task was cancelled."});
}

struct TimedReturn {
  const char* name;
  bool realtime;
  double timeScale;
  bool backAfterTwoSeconds;
};

class TimedReturnTest : public ObjectPoolTest, public ::testing::WithParamInterface<TimedReturn> {};

// The delay is 2 seconds. The first stretch stops at 1.9, before any row may return its object,
// and the second goes on to 2.02.
TEST_P(TimedReturnTest, ComesBackAfterItsTime) {
  engine.SetTimeScale(GetParam().timeScale);
  SceneObject& made = pool.GetOrInstantiate(2, GetParam().realtime);
  engine.RunFor(1.9, 0.02);
  EXPECT_FALSE(pool.Contains(made));
  engine.RunFor(0.12, 0.02);
  EXPECT_EQ(pool.Contains(made), GetParam().backAfterTwoSeconds);
}

// At half speed the 2.02 seconds count as only 1.01 scaled seconds, so the object is still out. At
// time scale 0 scaled time stands still, while a realtime delay runs on. The names become test
// names, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Times, TimedReturnTest,
    ::testing::Values(TimedReturn{"Scaled", false, 1, true}, TimedReturn{"ScaledAtTimeScale0", false, 0, false},
                      TimedReturn{"ScaledAtHalfSpeed", false, 0.5, false}, TimedReturn{"Realtime", true, 1, true},
                      TimedReturn{"RealtimeAtTimeScale0", true, 0, true}),
    [](const ::testing::TestParamInfo<TimedReturn>& info) { return std::string(info.param.name); });

TEST_F(ObjectPoolTest, PoolDestroyedBeforeItsReturnIsLeftAlone) {
  TaskCompletionSource<> done;
  Ref<SceneObject> made;
  {
    // The pool dies at the end of this block while its return is still pending. The object belongs
    // to the scene and lives on.
    ObjectPool shortLived(templates.gem);
    made = Ref<SceneObject>(shortLived.GetOrInstantiate(done.GetTask()));
  }
  done.SetResult();  // must not touch the gone pool
  EXPECT_NE(made, nullptr);
}

// The error comes only when a copy has to be made. A pool without a template still works for as
// long as something is stored in it.
TEST_F(ObjectPoolTest, NoTemplateAndNothingStoredIsANullReference) {
  ObjectPool empty;
  EXPECT_THROW(empty.GetOrInstantiate(), engine::NullReferenceError);
  SceneObject& made = pool.GetOrInstantiate();
  empty.Add(made);  // nothing checks where it came from
  EXPECT_EQ(&empty.GetOrInstantiate(), &made);
}

TEST_F(ObjectPoolTest, ChangedTemplateOnlyAffectsNewCopies) {
  SceneObject& gem = pool.GetOrInstantiate();
  pool.Add(gem);
  pool.SetTemplate(templates.coin);
  // Objects stored before the change are still handed out first, so a pool can give out a gem
  // after its template became the coin.
  EXPECT_EQ(&pool.GetOrInstantiate(), &gem);
  SceneObject& coin = pool.GetOrInstantiate();
  EXPECT_EQ(coin.Name(), "coin");
  EXPECT_FALSE(coin.ActiveSelf());  // the template's own active state
}

TEST_F(ObjectPoolTest, MultiPoolKeepsTemplatesApart) {
  MultiObjectPool pools;
  SceneObject& gem = pools.GetOrInstantiate(templates.gem);
  // The caller names the template that the object goes back under, and that choice decides which
  // pool stores it.
  pools.Add(templates.gem, gem);
  SceneObject& coin = pools.GetOrInstantiate(templates.coin);
  EXPECT_NE(&coin, &gem);
  EXPECT_EQ(coin.Name(), "coin");
  EXPECT_EQ(&pools.GetOrInstantiate(templates.gem), &gem);
  EXPECT_EQ(pools.PoolCount(), 2u);
}

TEST_F(ObjectPoolTest, MultiPoolReturnsReachTheTemplatesPool) {
  MultiObjectPool pools;
  SceneObject& gem = pools.GetOrInstantiate(templates.gem, Task<>::CompletedTask());
  ASSERT_NE(pools.FindPool(templates.gem), nullptr);
  EXPECT_TRUE(pools.FindPool(templates.gem)->Contains(gem));
  TaskCompletionSource<> done;
  SceneObject& coin = pools.GetOrInstantiate(templates.coin);
  pools.AddOnComplete(templates.coin, coin, done.GetTask());
  done.SetResult();
  EXPECT_TRUE(pools.FindPool(templates.coin)->Contains(coin));
  // The coin stored just above is handed out again here, so timed is that same object, out of the
  // pool until its 0.1 seconds have passed.
  SceneObject& timed = pools.GetOrInstantiate(templates.coin, 0.1f);
  engine.RunFor(0.2, 0.02);
  EXPECT_TRUE(pools.FindPool(templates.coin)->Contains(timed));
}

// Each call throws directly to its caller, even the one that takes a task, and the count of 0
// shows that no pool was made for the null template.
TEST_F(ObjectPoolTest, MultiPoolWithoutATemplateIsANullReference) {
  MultiObjectPool pools;
  SceneObject& gem = pool.GetOrInstantiate();
  EXPECT_THROW(pools.GetOrInstantiate(nullptr), engine::NullReferenceError);
  EXPECT_THROW(pools.Add(nullptr, gem), engine::NullReferenceError);
  EXPECT_THROW(pools.AddOnComplete(nullptr, gem, Task<>::CompletedTask()), engine::NullReferenceError);
  EXPECT_EQ(pools.PoolCount(), 0u);
}

}  // namespace
}  // namespace SceneHelpers
