/*
 * Runs the waits of TaskUtils in an engine whose frames are stepped by hand, and checks in which
 * frame and at which stage the code after a wait resumes. A probe component and a draw hook record
 * the current stage, Note awaits a task and stores that moment, and the tests compare it with the
 * expected one. The waits run on the host object of SingletonHelper, which is created when a scene
 * is loaded after RegisterHook. Later tests therefore cover scene changes, destroyed callers, and
 * a host that is destroyed or not yet there.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Errors.h"
#include "engine/tasks/RoutineScheduler.h"
#include "game/helpers/SingletonHelper.h"
#include "game/helpers/TaskUtils.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/ReportCapture.h"

namespace SceneHelpers {
namespace {

using engine::Engine;
using engine::Task;

using Reports = testsupport::ReportCapture;

// Placed as a local in a coroutine, it reports when the coroutine's frame is destroyed, whether
// the body ran to its end or was dropped while waiting. It must not be copied, since a dying copy
// would set the flag too early.
struct DestroyFlag {
  bool* flag;
  ~DestroyFlag() { *flag = true; }
};

// Where the engine is in the frame, kept up by one component's steps and a draw hook.
enum class Stage { None, Physics, Frame, AfterFrame, Drawn };

// Each step overwrites the stage, and the last value stays until the next one. After a whole frame
// it reads Drawn, so a stage alone doesn't say that a frame is running; Moment adds the frame
// number for that.
class StageProbe : public engine::Component {
 public:
  Stage stage = Stage::None;

 protected:
  void OnPhysicsStep() override { stage = Stage::Physics; }
  void OnFrame() override { stage = Stage::Frame; }
  void OnAfterFrame() override { stage = Stage::AfterFrame; }
};

struct Moment {
  std::uint64_t frame = 0;
  Stage stage = Stage::None;
  bool inPhysicsStep = false;
  // Compares frame, stage and physics flag together, so a wait that resumes in the right frame at
  // the wrong stage still fails.
  friend bool operator==(const Moment&, const Moment&) = default;
};

// GoogleTest finds this by argument lookup and uses it to print a readable moment when a
// comparison fails.
void PrintTo(const Moment& m, std::ostream* os) {
  *os << "frame " << m.frame << " stage " << static_cast<int>(m.stage) << (m.inPhysicsStep ? " in physics" : "");
}

class TaskUtilsTest : public ::testing::Test {
 protected:
  TaskUtilsTest() {
    // The hook must be registered before the scene is loaded, since loading is what creates the
    // host. Without it every wait in these tests would come back cancelled.
    SingletonHelper::RegisterHook();
    engine.LoadScene("race", [this](Engine& e) {
      SceneObject& object = e.CreateObject("probe");
      // Some tests load another scene while the engine runs. The probe has to survive that,
      // because the draw hook and Now() keep using the pointer.
      e.MarkPersistent(object);
      probe = &object.AddComponent<StageProbe>();
    });
    engine.AddPhaseHook(Engine::Phase::Draw, [this] { probe->stage = Stage::Drawn; });
  }
  using SceneObject = engine::SceneObject;

  Moment Now() const { return {engine.FrameCount(), probe->stage, engine.InPhysicsStep()}; }

  // Awaits the task and notes the moment the code after it runs.
  Task<> Note(Task<> wait, std::optional<Moment>& at) {
    // `at` is held by reference across the wait, so the caller's optional must live until the task
    // completes or is dropped. It stays empty while the wait is pending.
    co_await wait;
    at = Now();
  }

  Engine engine;
  StageProbe* probe = nullptr;
};

TEST_F(TaskUtilsTest, HostIsOnePersistentObjectNamedSceneHelpers) {
  ASSERT_NE(SingletonHelper::Behaviour(), nullptr);
  SceneObject& host = SingletonHelper::HostObject();
  EXPECT_EQ(host.Name(), "SceneHelpers");
  EXPECT_EQ(host.Components().size(), 1u);
  EXPECT_NE(host.GetComponent<SingletonHelper>(), nullptr);
  EXPECT_TRUE(host.IsPersistent());
  engine.LoadScene("next", nullptr);
  // The same address after a scene change shows that the host was kept and not created anew.
  EXPECT_EQ(&SingletonHelper::HostObject(), &host);
}

struct WaitCase {
  const char* name;
  std::function<Task<>()> wait;
  double timeScale;
  std::optional<Moment> done;  // none: not within ten frames
};

class WaitTableTest : public TaskUtilsTest, public ::testing::WithParamInterface<WaitCase> {};

// Frames of 0.02 s with a physics step of 0.02 s; the wait starts between frames 1 and 2.
TEST_P(WaitTableTest, CompletesAtTheMomentItsKindNames) {
  const WaitCase& c = GetParam();
  // Set before frame 1, so the scale holds for the whole wait.
  engine.SetTimeScale(c.timeScale);
  engine.RunFrame(0.02);
  std::optional<Moment> done;
  Task<> task = Note(c.wait(), done);
  EXPECT_FALSE(task.IsCompleted());  // never at once
  // Stops at the first frame that completes the wait, or after ten frames, which is how a case
  // with no expected moment ends.
  for (int i = 0; i < 10 && !done; ++i) engine.RunFrame(0.02);
  EXPECT_EQ(done, c.done);
}

constexpr Stage kFrame = Stage::Frame;

// The wait starts after frame 1, so 0.06 s takes frames 2, 3 and 4 and ends in frame 4. At scale 0
// scaled time stands still and no physics step runs, so those waits never finish here, while real
// time, frame and end-of-frame waits do. Zero seconds still waits for the next frame. The cases
// with `false` match those without the argument, which shows the default is scaled time.
INSTANTIATE_TEST_SUITE_P(
    Waits, WaitTableTest,
    ::testing::Values(
        WaitCase{"Update_Scale1", [] { return TaskUtils::WaitForUpdate(); }, 1, Moment{2, kFrame}},
        WaitCase{"Update_Scale0", [] { return TaskUtils::WaitForUpdate(); }, 0, Moment{2, kFrame}},
        WaitCase{"NoInstruction_Scale1", [] { return TaskUtils::WaitForYieldInstruction(); }, 1, Moment{2, kFrame}},
        WaitCase{"Seconds_Scale1", [] { return TaskUtils::WaitForSeconds(0.06f); }, 1, Moment{4, kFrame}},
        WaitCase{"Seconds_Scale0", [] { return TaskUtils::WaitForSeconds(0.06f); }, 0, std::nullopt},
        WaitCase{"SecondsScaled_Scale1", [] { return TaskUtils::WaitForSeconds(0.06f, false); }, 1, Moment{4, kFrame}},
        WaitCase{"SecondsScaled_Scale0", [] { return TaskUtils::WaitForSeconds(0.06f, false); }, 0, std::nullopt},
        WaitCase{"ZeroSeconds_Scale0", [] { return TaskUtils::WaitForSeconds(0); }, 0, Moment{2, kFrame}},
        WaitCase{"Realtime_Scale1", [] { return TaskUtils::WaitForSecondsRealtime(0.06f); }, 1, Moment{4, kFrame}},
        WaitCase{"Realtime_Scale0", [] { return TaskUtils::WaitForSecondsRealtime(0.06f); }, 0, Moment{4, kFrame}},
        WaitCase{"SecondsRealtime_Scale0", [] { return TaskUtils::WaitForSeconds(0.06f, true); }, 0, Moment{4, kFrame}},
        WaitCase{"FixedUpdate_Scale1", [] { return TaskUtils::WaitForFixedUpdate(); }, 1,
                 Moment{2, Stage::Physics, true}},
        WaitCase{"FixedUpdate_Scale0", [] { return TaskUtils::WaitForFixedUpdate(); }, 0, std::nullopt},
        WaitCase{"EndOfFrame_Scale1", [] { return TaskUtils::WaitForEndOfFrame(); }, 1, Moment{2, Stage::Drawn}},
        WaitCase{"EndOfFrame_Scale0", [] { return TaskUtils::WaitForEndOfFrame(); }, 0, Moment{2, Stage::Drawn}}),
    [](const ::testing::TestParamInfo<WaitCase>& info) { return std::string(info.param.name); });

TEST_F(TaskUtilsTest, WaitsInSteadyStateAllocateNothing) {
  // A routine that waits again and again, as a bot's steering loop does: once the first waits have warmed up the
  // scheduler, a wait's routine frame and task state come from kept memory.
  struct Kind {
    const char* name;
    // A plain function pointer, which the lambdas convert to because they capture nothing; calling
    // it needs no storage of its own.
    Task<> (*wait)();
  };
  const Kind kinds[] = {{"Seconds", [] { return TaskUtils::WaitForSeconds(0.05f); }},
                        {"Realtime", [] { return TaskUtils::WaitForSecondsRealtime(0.05f); }},
                        {"Update", [] { return TaskUtils::WaitForUpdate(); }},
                        {"FixedUpdate", [] { return TaskUtils::WaitForFixedUpdate(); }},
                        {"EndOfFrame", [] { return TaskUtils::WaitForEndOfFrame(); }}};
  // The function pointer is copied into the coroutine's frame, but `waits` is a reference to the
  // caller's counter, so the loop must be stopped before that counter goes out of scope.
  const auto loop = [](Task<> (*wait)(), int& waits) -> Task<> {
    for (;;) {
      co_await wait();
      ++waits;
    }
  };
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    int waits = 0;
    Task<> running = loop(kind.wait, waits);
    // Ten frames let even the 0.05 s waits, which take three frames each, complete a few times
    // before counting starts.
    for (int i = 0; i < 10; ++i) engine.RunFrame(0.02);
    const int warm = waits;
    testsupport::AllocationScope allocations;
    for (int i = 0; i < 100; ++i) engine.RunFrame(0.02);
    EXPECT_EQ(allocations.Count(), 0u);
    // Guards against a zero count that only means nothing ran: 100 frames at three frames per wait
    // give about 33 waits, and the kinds that end every frame give more.
    EXPECT_GE(waits - warm, 30) << "the waits went on";
    // The loop never ends by itself. Left running, it would add its waits to the next kind's
    // measurement and write to a counter that no longer exists.
    engine::StopAllRoutines(*SingletonHelper::Behaviour());
  }
}

// Started inside frame 2 from a component's frame step.
class Starter : public engine::Component {
 public:
  std::function<void()> atFrame;

 protected:
  void OnFrame() override {
    // Empties the member before the call, so the function runs in one frame only, even though this
    // step comes round every frame.
    if (atFrame) std::exchange(atFrame, nullptr)();
  }
};

TEST_F(TaskUtilsTest, EndOfFrameWaitStartedDuringAFrameCompletesAtThatFramesEnd) {
  engine.RunFrame(0.02);
  std::optional<Moment> done;
  Task<> task;
  // Starts the wait in the component step of frame 2, before that frame is drawn. It must complete
  // in frame 2 itself, not at the end of frame 3.
  probe->GetSceneObject().AddComponent<Starter>().atFrame = [&] { task = Note(TaskUtils::WaitForEndOfFrame(), done); };
  engine.RunFrame(0.02);
  EXPECT_EQ(done, (Moment{2, Stage::Drawn}));
}

TEST_F(TaskUtilsTest, ContinuationOfAPhysicsStepWaitRunsInsideTheStep) {
  engine.RunFrame(0.02);
  std::vector<std::string> log;
  // The closure is a named local because the coroutine reaches its captures through it after each
  // wait; a temporary closure would be gone by then.
  auto body = [&]() -> Task<> {
    for (int i = 0; i < 3; ++i) {
      co_await TaskUtils::WaitForFixedUpdate();
      log.push_back(engine.InPhysicsStep() ? "in step" : "outside");
    }
  };
  Task<> task = body();
  // Each continuation starts its next wait inside a step, and that wait ends in the following
  // step. A 0.06 s frame has three steps of 0.02 s, exactly enough for the three rounds.
  engine.RunFrame(0.06);  // three steps in one frame: one wait completes in each
  EXPECT_EQ(log, (std::vector<std::string>{"in step", "in step", "in step"}));
  EXPECT_TRUE(task.IsCompletedSuccessfully());
}

TEST_F(TaskUtilsTest, WaitStartedInTheLastFrameOfASceneCompletesInTheNextScene) {
  engine.RunFrame(0.02);
  std::string sceneAtCompletion;
  auto body = [&]() -> Task<> {
    co_await TaskUtils::WaitForSeconds(0.04f);
    sceneAtCompletion = engine.SceneName();
  };
  Task<> task;
  probe->GetSceneObject().AddComponent<Starter>().atFrame = [&] {
    task = body();
    engine.LoadScene("second", nullptr);  // at the end of this frame
  };
  engine.RunFrame(0.02);
  EXPECT_EQ(engine.SceneName(), "second");
  // Only part of the 0.04 s has passed when the scene changes, so the wait has to be carried
  // across by the persistent host.
  EXPECT_FALSE(task.IsCompleted());
  engine.RunFor(0.1, 0.02);
  EXPECT_EQ(sceneAtCompletion, "second");
}

// The wait belongs to the host, not to the object whose code asked for it, so destroying that
// object doesn't cancel it. Code that uses its own component after a wait needs a guard, as in
// Blinker below.
TEST_F(TaskUtilsTest, CallersComponentDestroyedDuringAWaitDoesNotStopTheWait) {
  engine.RunFrame(0.02);
  SceneObject& caller = engine.CreateObject("caller");
  caller.AddComponent<Starter>();
  Task<> wait = TaskUtils::WaitForSeconds(0.02f);
  engine.DestroyImmediate(caller);
  engine.RunFrame(0.02);
  EXPECT_TRUE(wait.IsCompletedSuccessfully());
}

// The guard of a routine that outlives its component: a Ref taken before the first wait, checked after each.
class Blinker : public engine::Component {
 public:
  int blinks = 0;
  bool* endedQuietly = nullptr;

  Task<> Run() {
    // The Ref lives in the coroutine's frame, so it can still be asked after the component is
    // gone, when it compares equal to null.
    engine::Ref<Blinker> self(this);
    bool* ended = endedQuietly;  // read before the wait: `this` may be gone after it
    for (;;) {
      co_await TaskUtils::WaitForSeconds(0.02f);
      // This check has to come first after every wait, before any member is touched: `++blinks`
      // goes through `this`.
      if (self == nullptr) {
        *ended = true;
        co_return;
      }
      ++blinks;
    }
  }
};

TEST_F(TaskUtilsTest, GuardEndsTheRoutineQuietlyOnceItsComponentIsDestroyed) {
  // Collects reports from before the routine starts, so an error on any resume would show up in
  // `lines`.
  Reports reports;
  bool endedQuietly = false;
  SceneObject& object = engine.CreateObject("blinker");
  Blinker& blinker = object.AddComponent<Blinker>();
  blinker.endedQuietly = &endedQuietly;
  Task<> run = blinker.Run();
  engine.RunFrame(0.02);
  engine.RunFrame(0.02);
  EXPECT_EQ(blinker.blinks, 2);
  // Destruction waits for the end of the frame, so the routine resumes once more with a living
  // component and only sees null in the frame after.
  engine.Destroy(object);
  engine.RunFrame(0.02);  // resumed before the end-of-frame destruction: still alive
  engine.RunFrame(0.02);
  EXPECT_TRUE(endedQuietly);
  EXPECT_TRUE(run.IsCompletedSuccessfully());
  EXPECT_TRUE(reports.lines.empty());
}

TEST_F(TaskUtilsTest, DestroyedHostDropsItsWaitsAndLaterWaitsComeBackCancelled) {
  engine.RunFrame(0.02);
  bool frameDestroyed = false;
  auto body = [&]() -> Task<> {
    DestroyFlag flag{&frameDestroyed};
    co_await TaskUtils::WaitForSeconds(10);
  };
  Task<> pending = body();
  // Destroying the host drops the coroutines waiting on it: their locals are destroyed, but their
  // tasks never complete, so code awaiting such a task doesn't go on. Waits started afterwards
  // come back cancelled instead of hanging.
  engine.DestroyImmediate(SingletonHelper::HostObject());
  EXPECT_TRUE(frameDestroyed);  // reclaimed: the wait will never complete
  EXPECT_FALSE(pending.IsCompleted());
  EXPECT_EQ(SingletonHelper::Behaviour(), nullptr);
  EXPECT_THROW(SingletonHelper::HostObject(), engine::NullReferenceError);
  EXPECT_TRUE(TaskUtils::WaitForUpdate().IsCancelled());
}

TEST_F(TaskUtilsTest, EngineShutdownReclaimsPendingWaits) {
  bool frameDestroyed = false;
  // Declared outside the block, so the task can still be asked after the engine that ran its wait
  // is gone.
  Task<> pending;
  {
    Engine second;
    second.LoadScene("other", nullptr);  // its own host
    auto body = [&]() -> Task<> {
      DestroyFlag flag{&frameDestroyed};
      co_await TaskUtils::WaitForSecondsRealtime(10);
    };
    pending = body();
    second.RunFrame(0.02);
  }
  EXPECT_TRUE(frameDestroyed);
  EXPECT_FALSE(pending.IsCompleted());
}

// Doesn't use the fixture, because its constructor loads a scene and so would create the host.
TEST(TaskUtilsWithoutHostTest, WaitsBeforeTheHostExistsComeBackCancelled) {
  SingletonHelper::RegisterHook();
  Engine engine;  // no scene loaded yet: the hook has not run
  Task<> wait = TaskUtils::WaitForSeconds(1);
  EXPECT_TRUE(wait.IsCancelled());
  bool caught = false;
  auto body = [&]() -> Task<> {
    try {
      co_await TaskUtils::WaitForEndOfFrame();
    } catch (const engine::TaskCancelledError&) {
      caught = true;
    }
  };
  // Awaiting a cancelled wait throws at once, so the body runs to its end inside this call and
  // `caught` is set without a single frame.
  Task<> task = body();
  EXPECT_TRUE(caught);
  EXPECT_THROW(SingletonHelper::HostObject(), engine::NullReferenceError);
  engine.LoadScene("first", nullptr);
  // Loading the first scene has created the host, so the same kind of wait is now pending rather
  // than cancelled.
  EXPECT_FALSE(TaskUtils::WaitForUpdate().IsCompleted());
}

}  // namespace
}  // namespace SceneHelpers
