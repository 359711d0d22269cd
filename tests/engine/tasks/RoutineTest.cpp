/*
 * Checks when routines, coroutines owned by a component, are started, resumed, stopped, refused
 * and reported while an engine runs frames. The fixture holds one engine and one Probe, whose
 * steps and a draw hook record the stage the frame has reached; paired with the frame count, that
 * stage pins down when a wait completes. A test starts a routine, which runs to its first wait
 * inside StartRoutine, then calls RunFrame and compares logs, counters or the scheduler's routine
 * count. Many routines refer to locals of their test, so no frame may resume them once those
 * locals are gone.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Errors.h"
#include "engine/tasks/RoutineScheduler.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/ReportCapture.h"

namespace engine {
namespace {

// Where in the frame the engine is, as seen by the steps of one component and a draw hook.
enum class Stage { None, Physics, Frame, AfterFrame, Drawn };

// Each step records its stage before anything else, so a callback run from the step, or a routine
// resumed after it, reads the stage just reached. The value stays until a later step or the draw
// hook overwrites it.
class Probe : public Component {
 public:
  Stage stage = Stage::None;
  std::function<void(Probe&)> atFirstPhysicsStep;
  std::function<void(Probe&)> atFirstFrame;

 protected:
  void OnPhysicsStep() override {
    stage = Stage::Physics;
    // The slot is emptied before the callback runs, which makes it fire once even if the step is
    // called again. The callable is moved into a temporary that lives until the call returns, so
    // it is not destroyed while running.
    if (atFirstPhysicsStep) std::exchange(atFirstPhysicsStep, nullptr)(*this);
  }
  void OnFrame() override {
    stage = Stage::Frame;
    if (atFirstFrame) std::exchange(atFirstFrame, nullptr)(*this);
  }
  void OnAfterFrame() override { stage = Stage::AfterFrame; }
};

// Sets a flag when the frame that holds it is destroyed.
struct DestroyFlag {
  // The pointee has to outlive the coroutine frame, because the destructor writes through it.
  // Copying a flag would set it early, when the copy dies, so tests build it in place.
  bool* flag;
  ~DestroyFlag() { *flag = true; }
};

// Two moments are equal only if both members match: the end of frame 1 differs from the frame
// steps of frame 1.
struct Moment {
  std::uint64_t frame = 0;
  Stage stage = Stage::None;
  friend bool operator==(const Moment&, const Moment&) = default;
};

// GoogleTest finds this through argument-dependent lookup and uses it in failure messages. The
// stage is printed as its position in the enum, so Moment{2, Stage::Frame} reads "frame 2 stage
// 2".
void PrintTo(const Moment& m, std::ostream* os) {
  *os << "frame " << m.frame << " stage " << static_cast<int>(m.stage);
}

class RoutineTest : public ::testing::Test {
 protected:
  RoutineTest() {
    // The draw hook marks the point after which end-of-frame waits resume. It captures the
    // fixture, and the constructor body runs after the members below are initialized, so probe and
    // watched are ready by then.
    engine.AddPhaseHook(Engine::Phase::Draw, [this] {
      if (Probe* p = watched.Get()) p->stage = Stage::Drawn;
    });
  }

  // Reads through the raw pointer, so it may be called only while the probe exists.
  Moment Now() const { return {engine.FrameCount(), probe->stage}; }

  // Declared first because probe is created from it and watched from probe: members are
  // initialized in declaration order and destroyed in reverse.
  Engine engine;
  Probe* probe = &engine.CreateObject("probe").AddComponent<Probe>();
  Ref<Probe> watched{probe};  // some cases destroy the probe
};

// Where the wait under test is started.
enum class From {
  Frame,             // OnFrame of frame 1
  PhysicsStep,       // OnPhysicsStep of frame 1
  EndOfFrameResume,  // a routine resumed at the end of frame 1
  PhysicsResume,     // a routine resumed after the physics step of frame 1
  FrameResume,       // a routine resumed after the frame steps of frame 2
};

struct WaitCase {
  const char* name;
  WaitInstruction wait;
  double timeScale;
  From from;
  // Compared as a whole optional, so an empty value here matches a wait that is still pending
  // after the last frame.
  std::optional<Moment> done;  // none: not within ten frames
};

// The wait and the callable are taken by value and so live in the coroutine frame across
// suspensions. The result is a reference, so the caller must keep it alive for as long as frames
// are run.
Routine WaitOnce(From from, WaitInstruction wait, std::function<Moment()> now, std::optional<Moment>& done) {
  // At most one of these three waits runs. It moves the routine to the wanted starting point, so
  // that the wait under test begins while the scheduler is resuming this routine.
  if (from == From::EndOfFrameResume) co_await WaitInstruction::EndOfFrame();
  if (from == From::PhysicsResume) co_await WaitInstruction::PhysicsStep();
  if (from == From::FrameResume) co_await WaitInstruction::NextFrame();
  co_await wait;
  done = now();
}

class WaitTableTest : public RoutineTest, public ::testing::WithParamInterface<WaitCase> {};

// Frames of 0.02 s with a physics step of 0.02 s: one step per frame at time scale 1, none at 0.
TEST_P(WaitTableTest, CompletesAtTheMomentItsKindNames) {
  const WaitCase& c = GetParam();
  engine.SetTimeScale(c.timeScale);
  std::optional<Moment> done;
  // Captures locals by reference, which holds because the probe calls it from RunFrame inside this
  // test.
  auto start = [&](Probe& p) {
    StartRoutine(p, WaitOnce(
                        c.from, c.wait, [this] { return Now(); }, done));
  };
  // EndOfFrameResume and FrameResume also start from OnFrame; WaitOnce then does the rest. The two
  // physics origins need time scale 1, since at 0 no physics step runs and the callback would not
  // fire.
  if (c.from == From::PhysicsStep || c.from == From::PhysicsResume) {
    probe->atFirstPhysicsStep = start;
  } else {
    probe->atFirstFrame = start;
  }
  // Stops at the first completion; ten frames bound the cases in which the wait stays pending.
  for (int i = 0; i < 10 && !done; ++i) engine.RunFrame(0.02);
  EXPECT_EQ(done, c.done);
  if (c.done) {
    // A routine that has run to its end must already have left the scheduler by the end of that
    // frame.
    EXPECT_EQ(engine.GetSystem<RoutineScheduler>().RoutineCount(), 0u);
  }
}

using K = WaitInstruction;
constexpr Stage kFrame = Stage::Frame;  // resumed after the frame steps, before the after-frame steps
constexpr Stage kPhysics = Stage::Physics;
// End-of-frame waits resume after drawing, when the draw hook has set this stage.
constexpr Stage kEnd = Stage::Drawn;

// Started in frame 1, a wait of 0.04 s gets 0.02 s from frame 2 and 0.02 s from frame 3, hence
// Moment{3, kFrame}. At time scale 0 scaled time stands still and Seconds(0.04f) stays pending,
// while RealSeconds still ends in frame 3. Zero and negative durations act like NextFrame, even at
// scale 0. For FrameResume the first wait ends in frame 2, so another NextFrame ends in frame 3,
// but EndOfFrame can still catch the end of frame 2.
INSTANTIATE_TEST_SUITE_P(
    Waits, WaitTableTest,
    ::testing::Values(
        WaitCase{"NextFrame_Scale1", K::NextFrame(), 1, From::Frame, Moment{2, kFrame}},
        WaitCase{"NextFrame_Scale0", K::NextFrame(), 0, From::Frame, Moment{2, kFrame}},
        WaitCase{"Seconds_Scale1", K::Seconds(0.04f), 1, From::Frame, Moment{3, kFrame}},
        WaitCase{"Seconds_Scale0", K::Seconds(0.04f), 0, From::Frame, std::nullopt},
        WaitCase{"ZeroSeconds_Scale1", K::Seconds(0), 1, From::Frame, Moment{2, kFrame}},
        WaitCase{"ZeroSeconds_Scale0", K::Seconds(0), 0, From::Frame, Moment{2, kFrame}},
        WaitCase{"NegativeSeconds_Scale1", K::Seconds(-1), 1, From::Frame, Moment{2, kFrame}},
        WaitCase{"RealSeconds_Scale1", K::RealSeconds(0.04f), 1, From::Frame, Moment{3, kFrame}},
        WaitCase{"RealSeconds_Scale0", K::RealSeconds(0.04f), 0, From::Frame, Moment{3, kFrame}},
        WaitCase{"ZeroRealSeconds_Scale0", K::RealSeconds(0), 0, From::Frame, Moment{2, kFrame}},
        WaitCase{"PhysicsStep_Scale1", K::PhysicsStep(), 1, From::Frame, Moment{2, kPhysics}},
        WaitCase{"PhysicsStep_Scale0", K::PhysicsStep(), 0, From::Frame, std::nullopt},
        WaitCase{"EndOfFrame_Scale1", K::EndOfFrame(), 1, From::Frame, Moment{1, kEnd}},
        WaitCase{"EndOfFrame_Scale0", K::EndOfFrame(), 0, From::Frame, Moment{1, kEnd}},
        // Started inside a physics step.
        WaitCase{"PhysicsStep_InStep", K::PhysicsStep(), 1, From::PhysicsStep, Moment{1, kPhysics}},
        WaitCase{"NextFrame_InStep", K::NextFrame(), 1, From::PhysicsStep, Moment{2, kFrame}},
        WaitCase{"EndOfFrame_InStep", K::EndOfFrame(), 1, From::PhysicsStep, Moment{1, kEnd}},
        WaitCase{"Seconds_InStep", K::Seconds(0.04f), 1, From::PhysicsStep, Moment{3, kFrame}},
        // Started by a routine that the scheduler is resuming: never within that same resumption.
        WaitCase{"EndOfFrame_AtEndOfFrame", K::EndOfFrame(), 1, From::EndOfFrameResume, Moment{2, kEnd}},
        WaitCase{"NextFrame_AtEndOfFrame", K::NextFrame(), 1, From::EndOfFrameResume, Moment{2, kFrame}},
        WaitCase{"PhysicsStep_AtEndOfFrame", K::PhysicsStep(), 1, From::EndOfFrameResume, Moment{2, kPhysics}},
        WaitCase{"PhysicsStep_AtPhysicsStep", K::PhysicsStep(), 1, From::PhysicsResume, Moment{2, kPhysics}},
        WaitCase{"NextFrame_AtNextFrame", K::NextFrame(), 1, From::FrameResume, Moment{3, kFrame}},
        WaitCase{"ZeroSeconds_AtNextFrame", K::Seconds(0), 1, From::FrameResume, Moment{3, kFrame}},
        WaitCase{"EndOfFrame_AtNextFrame", K::EndOfFrame(), 1, From::FrameResume, Moment{2, kEnd}}),
    [](const ::testing::TestParamInfo<WaitCase>& info) { return std::string(info.param.name); });

TEST_F(RoutineTest, WaitStartedBeforeTheFirstFrameCompletesInTheFirst) {
  std::vector<std::string> log;
  // Kept in a named variable because a coroutine lambda reads its captures through the closure
  // object, which must therefore still exist at each resumption.
  auto body = [&]() -> Routine {
    co_await WaitInstruction::NextFrame();
    log.push_back("frame " + std::to_string(engine.FrameCount()));
    // Begun after the frame steps of frame 1, with the end of that frame still ahead, so both log
    // entries carry the number 1.
    co_await WaitInstruction::EndOfFrame();
    log.push_back("end " + std::to_string(engine.FrameCount()));
  };
  StartRoutine(*probe, body());
  engine.RunFrame(0.02);
  EXPECT_EQ(log, (std::vector<std::string>{"frame 1", "end 1"}));
}

TEST_F(RoutineTest, BodyRunsAtOnceUpToItsFirstWait) {
  std::vector<int> log;
  auto body = [&]() -> Routine {
    log.push_back(1);
    co_await WaitInstruction::NextFrame();
    log.push_back(2);
  };
  const RoutineHandle handle = StartRoutine(*probe, body());
  // Checked before a frame has run: the first entry can only come from inside StartRoutine.
  EXPECT_EQ(log, std::vector<int>{1});
  EXPECT_TRUE(engine.GetSystem<RoutineScheduler>().IsRunning(handle));
  engine.RunFrame(0.02);
  EXPECT_EQ(log, (std::vector<int>{1, 2}));
  EXPECT_FALSE(engine.GetSystem<RoutineScheduler>().IsRunning(handle));
}

TEST_F(RoutineTest, SecondsWaitsForScaledTimeAcrossManyFrames) {
  std::uint64_t doneAt = 0;
  auto body = [&]() -> Routine {
    co_await WaitInstruction::Seconds(2);
    doneAt = engine.FrameCount();
  };
  StartRoutine(*probe, body());  // before frame 1, at time 0
  // No frame runs between the start and this call, so the whole wait passes at half speed.
  engine.SetTimeScale(0.5);
  // Each frame adds 1/120 s of scaled time, so 2 s take 240 frames. The limit of 300 turns a wait
  // that does not end into a failed comparison with 0 instead of an endless loop.
  for (int i = 0; i < 300 && doneAt == 0; ++i) engine.RunFrame(1.0 / 60.0);
  EXPECT_EQ(doneAt, 240u);  // 4 real seconds at half speed
}

// How a routine ends early, and whether it ends at all.
struct EndCase {
  const char* name;
  std::function<void(Engine&, Probe&)> act;
  // Whether the coroutine frame is gone after the action and one more frame.
  bool ends;
  int resumed;  // times resumed in all: a destruction at the end of the frame lets that frame's resumption run
};

class RoutineEndTest : public RoutineTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(RoutineEndTest, EndsWithItsFrameDestroyed) {
  bool destroyed = false;
  int resumed = 0;
  auto body = [&]() -> Routine {
    // The loop below has no exit, so this object dies only when the suspended coroutine frame
    // itself is destroyed.
    DestroyFlag flag{&destroyed};
    for (;;) {
      co_await WaitInstruction::NextFrame();
      ++resumed;
    }
  };
  StartRoutine(*probe, body());
  engine.RunFrame(0.02);
  ASSERT_EQ(resumed, 1);
  // Acts between two frames, after one resumption. A total of 1 then means that the routine was
  // ended before frame 2 resumed it, and 2 that frame 2 still did.
  GetParam().act(engine, *probe);
  engine.RunFrame(0.02);
  EXPECT_EQ(destroyed, GetParam().ends);
  EXPECT_EQ(resumed, GetParam().resumed);
  // One that goes on reads this test's locals: it has to end while they exist, not with the engine.
  if (Probe* p = watched.Get()) StopAllRoutines(*p);
  EXPECT_TRUE(destroyed);
}

// Deactivating the object or a parent ends the routine at once, so the count stays at 1. Destroy
// waits for the end of the frame, so frame 2 still resumes the routine and the count is 2.
// Disabling only the component does not end it. ReactivatedAtOnce shows that the ending happens
// inside SetActive(false): the object is active again before the next frame, yet the routine does
// not come back.
INSTANTIATE_TEST_SUITE_P(
    Ends, RoutineEndTest,
    ::testing::Values(EndCase{"StopAllRoutines", [](Engine&, Probe& p) { StopAllRoutines(p); }, true, 1},
                      EndCase{"ObjectDeactivated", [](Engine&, Probe& p) { p.GetSceneObject().SetActive(false); }, true,
                              1},
                      EndCase{"ParentDeactivated",
                              [](Engine& e, Probe& p) {
                                SceneObject& parent = e.CreateObject("parent");
                                p.GetTransform().SetParent(&parent.GetTransform(), true);
                                parent.SetActive(false);
                              },
                              true, 1},
                      EndCase{"ObjectDestroyed", [](Engine& e, Probe& p) { e.Destroy(p.GetSceneObject()); }, true, 2},
                      EndCase{"ComponentDestroyed", [](Engine& e, Probe& p) { e.Destroy(p); }, true, 2},
                      EndCase{"ComponentDisabled", [](Engine&, Probe& p) { p.SetEnabled(false); }, false, 2},
                      EndCase{"ReactivatedAtOnce",
                              [](Engine&, Probe& p) {
                                p.GetSceneObject().SetActive(false);
                                p.GetSceneObject().SetActive(true);
                              },
                              true, 1}),
    [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

TEST_F(RoutineTest, StopRoutineEndsOnlyThatRoutine) {
  int a = 0, b = 0;
  // Has no captures: the counter comes in as a reference parameter, so one lambda can serve two
  // routines with separate counters.
  auto body = [](int& count) -> Routine {
    for (;;) {
      co_await WaitInstruction::NextFrame();
      ++count;
    }
  };
  const RoutineHandle first = StartRoutine(*probe, body(a));
  StartRoutine(*probe, body(b));
  // Both routines are waiting for the same frame here, so stopping by handle must pick out one of
  // two equal waits of one owner.
  StopRoutine(*probe, first);
  engine.RunFrame(0.02);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);
  EXPECT_EQ(engine.GetSystem<RoutineScheduler>().RoutineCount(*probe), 1u);
}

TEST_F(RoutineTest, RoutineThatStopsItselfEndsAtItsNextWait) {
  bool destroyed = false;
  std::vector<int> log;
  auto body = [&]() -> Routine {
    DestroyFlag flag{&destroyed};
    co_await WaitInstruction::NextFrame();
    // The routine is running, so its coroutine frame cannot be destroyed yet. It goes at the next
    // suspension, within the same RunFrame, which is why the test needs no second frame.
    StopAllRoutines(*probe);
    log.push_back(1);  // the body goes on until it suspends
    co_await WaitInstruction::NextFrame();
    log.push_back(2);
  };
  StartRoutine(*probe, body());
  engine.RunFrame(0.02);
  EXPECT_EQ(log, std::vector<int>{1});
  EXPECT_TRUE(destroyed);
}

TEST_F(RoutineTest, RoutineThatDestroysItsOwnerAtOnceIsEndedSafely) {
  bool destroyed = false;
  // The reference dangles once the object is destroyed inside the body, so nothing after that
  // point may use it.
  Probe& owner = engine.CreateObject("owner").AddComponent<Probe>();
  auto body = [&]() -> Routine {
    DestroyFlag flag{&destroyed};
    co_await WaitInstruction::NextFrame();
    engine.DestroyImmediate(owner.GetSceneObject());
    // Destroying a coroutine that is not suspended is undefined behavior, so the scheduler has to
    // hold the frame until the next wait.
    EXPECT_FALSE(destroyed);  // not while it runs
    co_await WaitInstruction::NextFrame();
    ADD_FAILURE() << "resumed after its owner was destroyed";
  };
  StartRoutine(owner, body());
  engine.RunFrame(0.02);
  // A second frame gives a wrongly kept routine the chance to resume and reach the failure line.
  engine.RunFrame(0.02);
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(engine.GetSystem<RoutineScheduler>().RoutineCount(), 0u);
}

// Waits far longer than the tests run, so the routine is still suspended when its owner goes.
Routine Linger() { co_await WaitInstruction::Seconds(1000); }

// Starts a routine from its switch-off step and from its destruction step.
class Parting : public Component {
 protected:
  // A refused start throws out of the step. The engine catches that and reports it under the
  // component's name, so refusals can be counted as report lines.
  void OnDisable() override { StartRoutine(*this, Linger()); }
  void OnDestroy() override { StartRoutine(*this, Linger()); }
};

struct PartingCase {
  const char* name;
  std::function<void(Engine&, const std::vector<Parting*>&)> act;
  // 2 when the owner is destroyed, since both OnDisable and OnDestroy try to start a routine, and
  // 1 when it is only switched off.
  std::size_t refusals;     // per owner
  const char* firstReport;  // of owner 0
};

class PartingTest : public RoutineTest, public ::testing::WithParamInterface<PartingCase> {};

// The switch-off and destruction steps of an owner that goes run after its routines have been ended: starting one
// there is refused, as on an inactive object, so nothing outlives the owner.
TEST_P(PartingTest, RoutinesStartedAsTheirOwnersGoAreRefusedAndNoneIsLeft) {
  testsupport::ReportCapture reports;
  std::vector<Parting*> owners;
  for (int i = 0; i < 100; ++i) {
    owners.push_back(&engine.CreateObject("owner " + std::to_string(i)).AddComponent<Parting>());
    // Gives each owner a routine that is already waiting, so the final count of 0 covers these as
    // well as the refused ones.
    StartRoutine(*owners.back(), Linger());
  }
  auto& scheduler = engine.GetSystem<RoutineScheduler>();
  GetParam().act(engine, owners);
  // Carries out the destructions that Destroy left for the end of the frame. For the immediate
  // cases it only shows that a later frame brings nothing back.
  engine.RunFrame(0.02);
  EXPECT_EQ(scheduler.RoutineCount(), 0u);
  // Stops the test on a mismatch, before the first line is read from a list that might be empty.
  // With 2 refusals per owner, 200 lines are expected.
  ASSERT_EQ(reports.lines.size(), 100 * GetParam().refusals);
  EXPECT_EQ(reports.lines[0], GetParam().firstReport);
}

// The owner's name appears twice: the report puts it in front, as for other component errors, and
// the scheduler's own message contains it again.
constexpr const char* kDestroyedRefusal =
    "owner 0 (Parting): RoutineScheduler::Start(): owner 0 (Parting): a routine cannot start while its owner is being "
    "destroyed";

// The first five ways of going destroy the component, so they share one refusal text. Switching
// off leaves it alive and gives the inactive-object text instead.
INSTANTIATE_TEST_SUITE_P(
    Owners, PartingTest,
    ::testing::Values(
        PartingCase{"ObjectsDestroyed",
                    [](Engine& e, const std::vector<Parting*>& owners) {
                      for (Parting* p : owners) e.Destroy(p->GetSceneObject());
                    },
                    2, kDestroyedRefusal},
        PartingCase{"ComponentsDestroyed",
                    [](Engine& e, const std::vector<Parting*>& owners) {
                      for (Parting* p : owners) e.Destroy(*p);
                    },
                    2, kDestroyedRefusal},
        PartingCase{"ObjectsDestroyedAtOnce",
                    [](Engine& e, const std::vector<Parting*>& owners) {
                      for (Parting* p : owners) e.DestroyImmediate(p->GetSceneObject());
                    },
                    2, kDestroyedRefusal},
        PartingCase{"ComponentsDestroyedAtOnce",
                    [](Engine& e, const std::vector<Parting*>& owners) {
                      for (Parting* p : owners) e.DestroyImmediate(*p);
                    },
                    2, kDestroyedRefusal},
        PartingCase{"SceneUnloaded", [](Engine& e, const std::vector<Parting*>&) { e.LoadScene("next", nullptr); }, 2,
                    kDestroyedRefusal},
        PartingCase{"ObjectsSwitchedOff",
                    [](Engine&, const std::vector<Parting*>& owners) {
                      for (Parting* p : owners) p->GetSceneObject().SetActive(false);
                    },
                    1,
                    "owner 0 (Parting): RoutineScheduler::Start(): owner 0 (Parting): a routine cannot start while its "
                    "object is inactive"}),
    [](const ::testing::TestParamInfo<PartingCase>& info) { return std::string(info.param.name); });

// Tries to start a routine on the given wait from its own destruction step.
class Farewell : public Component {
 public:
  WaitInstruction wait;

 protected:
  void OnDestroy() override {
    // The instruction is a parameter, so a copy lives in the coroutine frame and nothing depends
    // on the lambda, which ends with this function.
    auto body = [](WaitInstruction instruction) -> Routine { co_await instruction; };
    StartRoutine(*this, body(wait));
  }
};

class OrphanedWaitTest : public RoutineTest, public ::testing::WithParamInterface<WaitInstruction> {};

// The refused routine must not lose count of the routines waiting on the same kind.
TEST_P(OrphanedWaitTest, OtherRoutinesOfTheSameWaitKeepResuming) {
  testsupport::ReportCapture reports;
  Farewell& farewell = engine.CreateObject("farewell").AddComponent<Farewell>();
  farewell.wait = GetParam();
  int resumed = 0;
  auto ticking = [&](WaitInstruction instruction) -> Routine {
    for (;;) {
      co_await instruction;
      ++resumed;
    }
  };
  // Runs OnDestroy within the call, so the refusal has already happened when the next routine is
  // started. With the object still active, the owner's destruction is the only ground for
  // refusing.
  engine.DestroyImmediate(farewell);  // its object stays active
  StartRoutine(*probe, ticking(GetParam()));
  for (int i = 0; i < 5; ++i) engine.RunFrame(0.02);
  // Started before frame 1 and resumed once in each of five frames. A wait count left wrong by the
  // refused routine would show up here as missing resumptions.
  EXPECT_EQ(resumed, 5);
  EXPECT_EQ(engine.GetSystem<RoutineScheduler>().RoutineCount(), 1u);
  EXPECT_EQ(reports.lines.size(), 1u);
}

// The timed kinds use zero seconds so that each kind resumes once per frame, which lets one
// expected count of 5 serve them all.
INSTANTIATE_TEST_SUITE_P(Kinds, OrphanedWaitTest,
                         ::testing::Values(WaitInstruction::NextFrame(), WaitInstruction::Seconds(0),
                                           WaitInstruction::RealSeconds(0), WaitInstruction::PhysicsStep(),
                                           WaitInstruction::EndOfFrame()));

TEST_F(RoutineTest, ErrorEscapingARoutineIsReportedWithItsOwner) {
  testsupport::ReportCapture reports;
  auto body = []() -> Routine {
    co_await WaitInstruction::NextFrame();
    throw std::runtime_error("boom");
  };
  StartRoutine(*probe, body());
  engine.RunFrame(0.02);
  // The prefix is made of the object's name and the component's type.
  EXPECT_EQ(reports.lines, std::vector<std::string>{"probe (Probe): boom"});
  EXPECT_EQ(engine.GetSystem<RoutineScheduler>().RoutineCount(), 0u);
}

TEST_F(RoutineTest, ErrorTheHandlerLetsOutOfARoutineEndsTheFrameAndTheOthersGoOn) {
  int ticks = 0;
  auto ticking = [&]() -> Routine {
    for (;;) {
      co_await WaitInstruction::NextFrame();
      ++ticks;
    }
  };
  auto failing = []() -> Routine {
    co_await WaitInstruction::NextFrame();
    throw std::runtime_error("boom");
  };
  // Started first, so its error comes before the other routine's turn in the same frame.
  StartRoutine(*probe, failing());
  StartRoutine(*probe, ticking());
  {
    // In this mode the capture throws the error on from the handler, so it leaves RunFrame. The
    // block ends the capture before the next frame runs.
    testsupport::ReportCapture reports(testsupport::ReportCapture::kRethrow);
    EXPECT_THROW(engine.RunFrame(0.02), std::runtime_error);
    EXPECT_EQ(reports.lines, std::vector<std::string>{"probe (Probe): boom"});  // once, not again as the engine's
  }
  // The exception must not leave the engine marked as inside a frame, since another frame is run
  // right after.
  EXPECT_FALSE(engine.InFrame());
  engine.RunFrame(0.02);
  EXPECT_EQ(ticks, 1);  // its resumption in the failed frame was cut off; the next frame's ran
  EXPECT_EQ(engine.GetSystem<RoutineScheduler>().RoutineCount(), 1u);
  StopAllRoutines(*probe);
}

TEST_F(RoutineTest, StartingOnAnInactiveObjectIsRefused) {
  probe->GetSceneObject().SetActive(false);
  // The co_return is what makes this lambda a coroutine; it has no wait at all, and starting it is
  // refused all the same.
  auto body = []() -> Routine { co_return; };
  EXPECT_THROW(StartRoutine(*probe, body()), InvalidOperationError);
}

TEST_F(RoutineTest, RoutinesStartedInsideRoutinesRunAtOnceAndResumeLater) {
  std::vector<std::string> log;
  auto inner = [&]() -> Routine {
    log.push_back("inner start");
    co_await WaitInstruction::NextFrame();
    log.push_back("inner " + std::to_string(engine.FrameCount()));
  };
  auto outer = [&]() -> Routine {
    co_await WaitInstruction::NextFrame();
    // The inner body runs to its wait inside this call, so "inner start" comes before "outer 1".
    // Its wait began during the resumptions of frame 1 and so ends in frame 2, not in the same
    // pass.
    StartRoutine(*probe, inner());
    log.push_back("outer " + std::to_string(engine.FrameCount()));
  };
  StartRoutine(*probe, outer());
  engine.RunFrame(0.02);
  engine.RunFrame(0.02);
  EXPECT_EQ(log, (std::vector<std::string>{"inner start", "outer 1", "inner 2"}));
}

TEST_F(RoutineTest, RoutinesOfPersistentObjectsSurviveASceneLoad) {
  int persistent = 0, scene = 0;
  auto body = [](int& count) -> Routine {
    for (;;) {
      co_await WaitInstruction::NextFrame();
      ++count;
    }
  };
  engine.MarkPersistent(probe->GetSceneObject());  // the draw hook keeps using it
  engine.LoadScene("a", [&](Engine& e) {
    SceneObject& host = e.CreateObject("host");
    e.MarkPersistent(host);
    StartRoutine(host.AddComponent<Probe>(), body(persistent));
  });
  engine.RunFrame(0.02);  // the build scope has ended: creation steps ran
  // Started after frame 1, so frame 2 resumes it once before scene "b" takes its owner away. The
  // persistent routine also runs in frames 1 and 3, giving 3 against 1.
  StartRoutine(engine.CreateObject("scene object").AddComponent<Probe>(), body(scene));
  engine.RunFrame(0.02);
  engine.LoadScene("b", nullptr);
  engine.RunFrame(0.02);
  EXPECT_EQ(persistent, 3);
  EXPECT_EQ(scene, 1);
}

// Runs a callback from its enable step.
class OnEnableHook : public Component {
 public:
  std::function<void(OnEnableHook&)> atEnable;

 protected:
  // Cleared before the call, so switching the component off and on again does not repeat the
  // callback.
  void OnEnable() override {
    if (atEnable) std::exchange(atEnable, nullptr)(*this);
  }
};

// A scene load asked for during a frame happens before that frame is drawn, so the frame's end is still to come.
TEST_F(RoutineTest, EndOfFrameWaitStartedByASceneLoadedDuringAFrameCompletesAtThatFramesEnd) {
  // The routine reads the probe's stage when it completes, so the probe has to survive the load.
  engine.MarkPersistent(probe->GetSceneObject());
  std::optional<Moment> done;
  // Lives as long as the test: the suspended routine reads its captures through it.
  auto body = [&]() -> Routine {
    co_await WaitInstruction::EndOfFrame();
    done = Now();
  };
  probe->atFirstFrame = [&](Probe&) {
    engine.LoadScene("next", [&](Engine& e) {
      // Assigned after AddComponent has returned and still in time, because enable steps of
      // objects made in a build callback run once that callback is over.
      e.CreateObject("greeter").AddComponent<OnEnableHook>().atEnable = [&](OnEnableHook& hook) {
        StartRoutine(hook, body());
      };
    });
  };
  engine.RunFrame(0.02);
  EXPECT_EQ(engine.SceneName(), "next");
  EXPECT_EQ(done, (Moment{1, kEnd}));
}

TEST_F(RoutineTest, SuspendedFramesAreDestroyedWhenTheEngineShutsDown) {
  // Declared outside the block so that it outlives the local engine, whose destructor destroys the
  // coroutine frame and writes the flag.
  bool destroyed = false;
  {
    Engine local;
    auto body = [&]() -> Routine {
      DestroyFlag flag{&destroyed};
      co_await WaitInstruction::Seconds(100);
    };
    StartRoutine(local.CreateObject("owner").AddComponent<Probe>(), body());
    local.RunFrame(0.02);
  }
  EXPECT_TRUE(destroyed);
}

TEST_F(RoutineTest, SteadyFramesWithSuspendedRoutinesAllocateNothing) {
  // Goes through the five wait kinds in turn, so the measured frames move routines between every
  // kind of waiting.
  auto ticking = []() -> Routine {
    for (;;) {
      co_await WaitInstruction::NextFrame();
      co_await WaitInstruction::PhysicsStep();
      co_await WaitInstruction::EndOfFrame();
      co_await WaitInstruction::Seconds(0.01f);
      co_await WaitInstruction::RealSeconds(0.01f);
    }
  };
  auto sleeping = []() -> Routine { co_await WaitInstruction::Seconds(1000); };
  for (int i = 0; i < 100; ++i) {
    StartRoutine(*probe, ticking());
    StartRoutine(*probe, sleeping());
  }
  // Warm-up: storage that grows on first use reaches its size here, before counting begins.
  engine.RunFor(0.5, 0.02);
  testsupport::AllocationScope scope;
  engine.RunFor(0.5, 0.02);
  EXPECT_EQ(scope.Count(), 0u);
  // Proves the measurement covered live routines: 100 ticking and 100 sleeping ones are still
  // held.
  EXPECT_EQ(engine.GetSystem<RoutineScheduler>().RoutineCount(), 200u);
}

}  // namespace
}  // namespace engine
