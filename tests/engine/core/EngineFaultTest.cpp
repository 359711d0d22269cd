/*
 * Pins down the state of an engine after a component step or a phase hook throws, or after a call
 * that would free something in use. Scripted logs its steps and runs a callback planted for one of
 * them, so a test can throw, destroy or re-enter at a chosen moment. Report captures collect what
 * the error handler receives and, in rethrow mode, let the error out of the engine call. The tests
 * then compare the reported lines and the order of logged steps, and one suite goes on to load a
 * scene and run frames on the same engine.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Errors.h"
#include "tests/support/ReportCapture.h"

namespace engine {
namespace {

using Log = std::vector<std::string>;

// Count stays last: it sizes the callback table that the other values index.
enum class Step { Create, Enable, FirstFrame, Physics, Frame, AfterFrame, Disable, Destroy, Count };

// Logs "<object>.<Step>" and runs the callback set for a step once.
class Scripted : public Component {
 public:
  explicit Scripted(Log& log) : log_(log) {}
  // Replaces a callback still waiting for that step. If the step has already run, the new callback
  // waits for its next run.
  void At(Step step, std::function<void(Scripted&)> action) { at_[static_cast<int>(step)] = std::move(action); }

 protected:
  void OnCreate() override { Run(Step::Create, "Create"); }
  void OnEnable() override { Run(Step::Enable, "Enable"); }
  void OnFirstFrame() override { Run(Step::FirstFrame, "FirstFrame"); }
  void OnPhysicsStep() override { Run(Step::Physics, "Physics"); }
  void OnFrame() override { Run(Step::Frame, "Frame"); }
  void OnAfterFrame() override { Run(Step::AfterFrame, "AfterFrame"); }
  void OnDisable() override { Run(Step::Disable, "Disable"); }
  void OnDestroy() override { Run(Step::Destroy, "Destroy"); }

 private:
  void Run(Step step, const char* name) {
    // Logged ahead of the callback, so a step that throws still shows in the log.
    log_.push_back(Name() + "." + name);
    // The callback leaves its slot before the call. A throw therefore cannot repeat on the step's
    // next run, and the callable lives on in this local even if it destroys the component.
    if (auto action = std::exchange(at_[static_cast<int>(step)], nullptr)) action(*this);
  }

  Log& log_;
  std::array<std::function<void(Scripted&)>, static_cast<int>(Step::Count)> at_;
};

void Boom(Scripted&) { throw std::runtime_error("boom"); }

using Reports = testsupport::ReportCapture;

class EngineFaultTest : public ::testing::Test {
 public:
  // Attaching to an active object outside a scene build runs Create and Enable before this
  // returns, so a callback planted on the result comes too late for those two.
  Scripted& Make(const std::string& name, Transform* parent = nullptr) {
    return engine.CreateObject(name, parent).AddComponent<Scripted>(log);
  }
  // Throws from `step` the first time it runs.
  Scripted& Faulty(Step step, const std::string& name = "faulty") {
    Scripted& made = Make(name);
    made.At(step, Boom);
    return made;
  }

  Log log;  // outlives the engine, whose shutdown still logs
  Engine engine;
};

// Where an error that the handler lets out starts, and the call that it leaves.
struct EscapeCase {
  const char* name;
  std::function<void(EngineFaultTest&, Engine&)> act;  // throws the error out
  std::function<void(EngineFaultTest&, Engine&)> prepare = nullptr;
  bool doomedGo = false;         // objects "doomed" and "partner", asked to go by `act`, are gone afterwards
  const char* report = nullptr;  // what the handler is given; by default "<object> (Scripted): boom"
};

class ErrorEscapeTest : public EngineFaultTest, public ::testing::WithParamInterface<EscapeCase> {};

TEST_P(ErrorEscapeTest, LeavesAnEngineThatLoadsScenesAndRunsFrames) {
  const EscapeCase& c = GetParam();
  if (c.prepare) c.prepare(*this, engine);
  std::vector<Ref<SceneObject>> doomed;
  {
    // Rethrow mode lets the error continue out of the call made by `act`. The capture ends with
    // this block, ahead of the recovery checks.
    Reports handler(Reports::kRethrow);
    EXPECT_THROW(c.act(*this, engine), std::runtime_error);
    // Reported once, where it started; the engine's own boundaries only pass it on.
    const std::string faulty = c.doomedGo ? "doomed" : "faulty";
    EXPECT_EQ(handler.lines, Log{c.report ? c.report : faulty + " (Scripted): boom"});
  }
  EXPECT_FALSE(engine.InFrame());
  EXPECT_FALSE(engine.InPhysicsStep());
  if (c.doomedGo) {
    // Both objects are made without a parent, so looking through the roots is enough to find them.
    for (const auto& root : engine.Roots()) {
      const std::string& name = root->GetSceneObject().Name();
      EXPECT_NE(name, "doomed");
      EXPECT_NE(name, "partner");
    }
  }

  // A scene load outside a frame happens at once, and its objects step in the next frame.
  log.clear();
  engine.LoadScene("after", [this](Engine&) { Make("fresh"); });
  EXPECT_EQ(engine.SceneName(), "after");
  // A single root shows that the load also removed the objects left over from the failed call.
  ASSERT_EQ(engine.Roots().size(), 1u);
  std::erase_if(log, [](const std::string& line) { return !line.starts_with("fresh."); });  // the unload's steps
  EXPECT_EQ(log, (Log{"fresh.Create", "fresh.Enable"}));
  log.clear();
  // The two frames differ in length, so the delta of 0.01 checked at the end can only be the
  // second one's.
  engine.RunFrame(0.02);
  engine.RunFrame(0.01);
  // Time that a failed frame did not step is stepped now, so the physics steps are counted apart.
  const auto physics = std::erase(log, "fresh.Physics");
  EXPECT_GE(physics, 1u);
  EXPECT_EQ(log, (Log{"fresh.FirstFrame", "fresh.Frame", "fresh.AfterFrame", "fresh.Frame", "fresh.AfterFrame"}));
  EXPECT_DOUBLE_EQ(engine.DeltaTime(), 0.01);
}

INSTANTIATE_TEST_SUITE_P(
    Escapes, ErrorEscapeTest,
    ::testing::Values(EscapeCase{"CreationStepOfASceneBeingBuilt",
                                 [](EngineFaultTest& t, Engine& e) {
                                   // The callback is planted after the component is attached and
                                   // still fires, because creation steps of a scene being built
                                   // run later in the load.
                                   e.LoadScene("faulty", [&t](Engine&) { t.Make("faulty").At(Step::Create, Boom); });
                                 }},
                      EscapeCase{"EnableStepOfAnAddedComponent",
                                 [](EngineFaultTest& t, Engine& e) {
                                   // Armed before it is attached, since AddComponent itself runs
                                   // Enable on an active object.
                                   auto made = std::make_unique<Scripted>(t.log);
                                   made->At(Step::Enable, Boom);
                                   e.CreateObject("faulty").AddComponent(std::move(made));
                                 }},
                      EscapeCase{"EnableStepOfAReactivatedObject",
                                 [](EngineFaultTest& t, Engine&) {
                                   // Make has already enabled the component once. Switching the
                                   // object off first gives the armed Enable step another run.
                                   Scripted& s = t.Make("faulty");
                                   s.GetSceneObject().SetActive(false);
                                   s.At(Step::Enable, Boom);
                                   s.GetSceneObject().SetActive(true);
                                 }},
                      EscapeCase{"FirstFrameStep",
                                 [](EngineFaultTest& t, Engine& e) {
                                   t.Faulty(Step::FirstFrame);
                                   e.RunFrame(0.02);
                                 }},
                      EscapeCase{"PhysicsStep",
                                 [](EngineFaultTest& t, Engine& e) {
                                   t.Faulty(Step::Physics);
                                   e.RunFrame(0.02);
                                 }},
                      EscapeCase{"FrameStep",
                                 [](EngineFaultTest& t, Engine& e) {
                                   t.Faulty(Step::Frame);
                                   e.RunFrame(0.02);
                                 }},
                      EscapeCase{"AfterFrameStep",
                                 [](EngineFaultTest& t, Engine& e) {
                                   t.Faulty(Step::AfterFrame);
                                   e.RunFrame(0.02);
                                 }},
                      EscapeCase{"SwitchOffStep",
                                 [](EngineFaultTest& t, Engine&) {
                                   Scripted& faulty = t.Faulty(Step::Disable);
                                   faulty.GetSceneObject().SetActive(false);
                                 }},
                      EscapeCase{"SwitchOffStepAtTheEndOfFrameDestruction",
                                 [](EngineFaultTest& t, Engine& e) {
                                   // Destroy only queues the object; its Disable runs at the end
                                   // of the frame, so the error leaves through RunFrame. The
                                   // partner is queued behind the one that throws and must go all
                                   // the same.
                                   Scripted& doomed = t.Faulty(Step::Disable, "doomed");
                                   e.Destroy(doomed.GetSceneObject());
                                   e.Destroy(t.Make("partner").GetSceneObject());
                                   e.RunFrame(0.02);
                                 },
                                 nullptr, true},
                      EscapeCase{
                          "DestructionStepOfAnUnloadedScene",
                          [](EngineFaultTest& t, Engine& e) { e.LoadScene("next", [&t](Engine&) { t.Make("next"); }); },
                          [](EngineFaultTest& t, Engine&) {
                            // These two form the old scene. Loading the next one unloads them, and
                            // the error from that unload comes out of LoadScene.
                            t.Faulty(Step::Destroy, "doomed");
                            t.Make("partner");
                          },
                          true},
                      EscapeCase{"DestructionStepOfAComponentDestroyedAtOnce",
                                 [](EngineFaultTest& t, Engine& e) { e.DestroyImmediate(t.Faulty(Step::Destroy)); }},
                      EscapeCase{"PhysicsPhaseHook",
                                 [](EngineFaultTest&, Engine& e) {
                                   // The hook stays registered, so this flag makes it throw on its
                                   // first call and lets the test's later frames pass. It is held
                                   // by pointer because copies of the callable must share it.
                                   auto fired = std::make_shared<bool>(false);
                                   e.AddPhaseHook(Engine::Phase::PhysicsSimulate, [fired] {
                                     if (!std::exchange(*fired, true)) throw std::runtime_error("boom");
                                   });
                                   e.RunFrame(0.02);
                                 },
                                 nullptr, false, "Engine: boom"}),
    [](const ::testing::TestParamInfo<EscapeCase>& info) { return std::string(info.param.name); });

// Shutdown goes from the last object created back to the first, so b's error is reported ahead of
// a's. A throw in Disable does not cost a its Destroy step. Nothing may leave even in rethrow
// mode, since an exception escaping a destructor that is noexcept by default ends the program.
TEST_F(EngineFaultTest, ErrorsInsideAnEngineShutdownAreReportedAndNeverLeaveIt) {
  Reports handler(Reports::kRethrow);
  {
    Engine other;
    other.CreateObject("a").AddComponent<Scripted>(log).At(Step::Disable, Boom);
    other.CreateObject("b").AddComponent<Scripted>(log).At(Step::Destroy, Boom);
    log.clear();
  }
  EXPECT_EQ(handler.lines, (Log{"b (Scripted): boom", "a (Scripted): boom"}));
  EXPECT_EQ(log, (Log{"b.Disable", "b.Destroy", "a.Disable", "a.Destroy"}));
}

// A programmer error that would free memory still in use: debug and asan builds stop, naming the call; release
// builds refuse the call where they can, and the step that made it reports the refusal.
struct MisuseCase {
  const char* name;
  std::function<void(EngineFaultTest&)> act;
  const char* message;    // a regular expression
  bool refusable = true;  // false: every build stops
};

class MisuseTest : public EngineFaultTest, public ::testing::WithParamInterface<MisuseCase> {};

TEST_P(MisuseTest, StopsNamingTheCall) {
  const MisuseCase& c = GetParam();
#ifdef NDEBUG
  if (c.refusable) {
    // This capture does not rethrow, so the refusal ends as one reported line and the act returns
    // normally. Cases that cannot be refused go on to the death check.
    Reports reports;
    c.act(*this);
    ASSERT_EQ(reports.lines.size(), 1u);
    // Uses the regular expressions of the death check, so one pattern serves both. A partial match
    // is needed because the report puts the step's component in front of the message.
    EXPECT_TRUE(::testing::internal::RE::PartialMatch(reports.lines[0], ::testing::internal::RE(c.message)))
        << reports.lines[0];
    return;
  }
#endif
  // This style starts the child by running the test binary anew instead of continuing from a fork
  // of a process that may have threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(c.act(*this), c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Misuses, MisuseTest,
    ::testing::Values(
        MisuseCase{"DestroyImmediateOfItsObjectFromItsFrameStep",
                   [](EngineFaultTest& t) {
                     // The component's OnFrame is still on the stack here; freeing the object
                     // would leave the rest of the step running on a dead component.
                     t.Make("self").At(Step::Frame,
                                       [&t](Scripted& s) { t.engine.DestroyImmediate(s.GetSceneObject()); });
                     t.engine.RunFrame(0.02);
                   },
                   "Engine::DestroyImmediate\\(\\): 'self': called from inside a step of self \\(Scripted\\)"},
        MisuseCase{"DestroyImmediateOfItselfFromItsFrameStep",
                   [](EngineFaultTest& t) {
                     t.Make("self").At(Step::Frame, [&t](Scripted& s) { t.engine.DestroyImmediate(s); });
                     t.engine.RunFrame(0.02);
                   },
                   "Engine::DestroyImmediate\\(\\): self \\(Scripted\\): called from inside its own step"},
        MisuseCase{"DestroyImmediateOfAnAncestorFromAChildsStep",
                   [](EngineFaultTest& t) {
                     // Destroying the root would take the child along, and the child's step is the
                     // one running. The message names both.
                     Scripted& root = t.Make("root");
                     t.Make("child", &root.GetTransform()).At(Step::AfterFrame, [&t, &root](Scripted&) {
                       t.engine.DestroyImmediate(root.GetSceneObject());
                     });
                     t.engine.RunFrame(0.02);
                   },
                   "Engine::DestroyImmediate\\(\\): 'root': called from inside a step of child \\(Scripted\\)"},
        MisuseCase{"DestroyImmediateOfItsObjectFromItsSwitchOffStep",
                   [](EngineFaultTest& t) {
                     Scripted& s = t.Make("self");
                     s.At(Step::Disable, [&t](Scripted& self) { t.engine.DestroyImmediate(self.GetSceneObject()); });
                     s.GetSceneObject().SetActive(false);
                   },
                   "Engine::DestroyImmediate\\(\\): 'self': called from inside a step of self \\(Scripted\\)"},
        MisuseCase{"DestroyImmediateOfItsObjectFromItsDestructionStep",
                   [](EngineFaultTest& t) {
                     Scripted& s = t.Make("self");
                     s.At(Step::Destroy, [&t](Scripted& self) { t.engine.DestroyImmediate(self.GetSceneObject()); });
                     // Only the component is being destroyed, so its object is not part of the
                     // destruction under way. Asking for the object from inside is a new request,
                     // and it is refused.
                     t.engine.DestroyImmediate(s);
                   },
                   "Engine::DestroyImmediate\\(\\): 'self': called from inside a step of self \\(Scripted\\)"},
        MisuseCase{"EngineDestroyedFromInsideItsFrame",
                   [](EngineFaultTest& t) {
                     // A separate engine on the heap, because the step deletes it. The fixture's
                     // engine is a member and would be destroyed a second time.
                     auto* other = new Engine;
                     other->CreateObject("self").AddComponent<Scripted>(t.log).At(Step::Frame,
                                                                                  [other](Scripted&) { delete other; });
                     other->RunFrame(0.02);
                   },
                   "Engine::~Engine\\(\\): destroyed from inside its own frame", false}),
    [](const ::testing::TestParamInfo<MisuseCase>& info) { return std::string(info.param.name); });

// The child's Destroy step asks for a sibling component and for the parent, both already claimed
// by the outer call, so the requests must add no steps. Disable runs through the whole tree before
// the first Destroy, children ahead of parents. The doubled lines come from the two components on
// the child.
TEST_F(EngineFaultTest, DestroyImmediateOfWhatADestructionUnderWayTakesIsLeftToIt) {
  Scripted& parent = Make("parent");
  Scripted& child = Make("child", &parent.GetTransform());
  auto& sibling = child.GetSceneObject().AddComponent<Scripted>(log);
  child.At(Step::Destroy, [this, &sibling](Scripted& self) {
    engine.DestroyImmediate(sibling);
    engine.DestroyImmediate(self.GetSceneObject().GetTransform().Parent()->GetSceneObject());
  });
  Ref<SceneObject> parentRef(parent.GetSceneObject());
  log.clear();
  engine.DestroyImmediate(parent.GetSceneObject());
  EXPECT_TRUE(parentRef == nullptr);
  // Every step once.
  EXPECT_EQ(log, (Log{"child.Disable", "child.Disable", "parent.Disable", "child.Destroy", "child.Destroy",
                      "parent.Destroy"}));
}

// The moved object has had its Destroy step by the time it is put under the other one. Destroying
// that one must not run its steps again, so the nested call logs just two lines. The zero count
// shows that the move left nothing behind.
TEST_F(EngineFaultTest, AnObjectThatADestructionTookAndAStepMovedIntoAnotherGoesOnceWithTheFirst) {
  Scripted& outer = Make("outer");
  Scripted& moved = Make("moved", &outer.GetTransform());
  Scripted& other = Make("other");
  Ref<SceneObject> movedRef(moved.GetSceneObject()), otherRef(other.GetSceneObject());
  // After its destruction step, its parent's moves it under another object and destroys that one at once.
  outer.At(Step::Destroy, [this, &moved, &other](Scripted&) {
    moved.GetTransform().SetParent(&other.GetTransform());
    engine.DestroyImmediate(other.GetSceneObject());
  });
  log.clear();
  engine.DestroyImmediate(outer.GetSceneObject());
  EXPECT_EQ(
      log, (Log{"moved.Disable", "outer.Disable", "moved.Destroy", "outer.Destroy", "other.Disable", "other.Destroy"}));
  EXPECT_TRUE(movedRef == nullptr);
  EXPECT_TRUE(otherRef == nullptr);
  EXPECT_EQ(engine.ObjectCount(), 0u);
  EXPECT_TRUE(engine.Roots().empty());
}

TEST_F(EngineFaultTest, StepsThatDestroyLaterMembersOfTheirBatchLeaveThemOut) {
  SceneObject& a = engine.CreateObject("a");
  // Switched off first, so that attaching runs no steps and activation creates both components in
  // one batch.
  a.SetActive(false);
  Scripted& first = a.AddComponent<Scripted>(log);
  SceneObject& b = engine.CreateObject("b", &a.GetTransform());
  b.AddComponent<Scripted>(log);
  // The child object goes while it waits for its turn. It never had its Create step, so the log
  // holds nothing of it, not even a Destroy.
  first.At(Step::Create, [this, &b](Scripted&) { engine.DestroyImmediate(b); });
  a.SetActive(true);
  EXPECT_EQ(log, (Log{"a.Create", "a.Enable"}));
  // The same for a switch-off batch: the first component destroys the last, which gets Disable and
  // Destroy within that call. The batch must then pass it over, hence two Disables and one
  // Destroy.
  first.At(Step::Disable, [this, &a](Scripted&) { engine.DestroyImmediate(*a.Components().back()); });
  a.AddComponent<Scripted>(log);
  log.clear();
  a.SetActive(false);
  EXPECT_EQ(log, (Log{"a.Disable", "a.Disable", "a.Destroy"}));
}

// Inside a step the refusal goes to the handler, and AddComponent returns normally. In a scene
// build it leaves LoadScene as an exception. Neither attempt counts as a frame.
TEST_F(EngineFaultTest, RunFrameFromInsideAStepOrASceneBuildIsRefused) {
  Reports reports;
  auto early = std::make_unique<Scripted>(log);
  early->At(Step::Create, [this](Scripted&) { engine.RunFrame(0.02); });
  engine.CreateObject("early").AddComponent(std::move(early));
  EXPECT_EQ(reports.lines, (Log{"early (Scripted): Engine::RunFrame(): called from inside a step"}));
  EXPECT_THROW(engine.LoadScene("s", [](Engine& e) { e.RunFrame(0.02); }), InvalidOperationError);
  EXPECT_EQ(engine.FrameCount(), 0u);
}

}  // namespace
}  // namespace engine
