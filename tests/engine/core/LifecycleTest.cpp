/*
 * Checks the order in which the engine calls component steps and the moment at which deferred
 * work, such as destruction or a scene load, takes hold. Most tests build objects through the
 * fixture, whose recorders append a line per step to a shared log, then run frames and compare
 * what was logged since the last look. Frame lengths matter: 0.02 is one physics step, while 0.01
 * leaves a remainder that the next frame adds to. Actions injected into recorders let a test
 * create, destroy, throw or load from inside a step.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "tests/support/ReportCapture.h"

namespace engine {
namespace {

// Writes "<object>.<Step>" for every lifecycle step into a shared log.
class Recorder : public Component {
 public:
  // Keeps a reference, not a copy, so the vector must live until the component's destruction step
  // has been logged.
  explicit Recorder(std::vector<std::string>& log) : log_(log) {}
  std::function<void(Recorder&)> onFrame;
  // Runs inside the creation step, so it must be set before that step happens. On an active object
  // outside a build, adding the component already runs it; such a test has to add the component
  // while the object is inactive.
  std::function<void(Recorder&)> onCreate;
  std::function<void(Recorder&)> onDisable;

 protected:
  void OnCreate() override {
    // Each entry is written before the injected action runs. An action that throws therefore still
    // leaves its step in the log, and whatever it triggers is logged after it.
    Log("Create");
    if (onCreate) onCreate(*this);
  }
  void OnEnable() override { Log("Enable"); }
  void OnDisable() override {
    Log("Disable");
    if (onDisable) onDisable(*this);
  }
  void OnFirstFrame() override { Log("FirstFrame"); }
  void OnFrame() override {
    Log("Frame");
    if (onFrame) onFrame(*this);
  }
  void OnAfterFrame() override { Log("AfterFrame"); }
  void OnPhysicsStep() override { Log("Physics"); }
  void OnDestroy() override { Log("Destroy"); }

 private:
  // The name logged is that of the owning object, so two recorders on one object write identical
  // entries and can only be told apart by count.
  void Log(const char* step) { log_.push_back(Name() + "." + step); }
  std::vector<std::string>& log_;
};

using Log = std::vector<std::string>;

class LifecycleTest : public ::testing::Test {
 protected:
  Recorder& Make(const std::string& name, Transform* parent = nullptr, bool active = true) {
    SceneObject& object = engine.CreateObject(name, parent);
    // The active flag is set before the component is added. In the other order an object meant to
    // be inactive would already have logged its creation and enable steps.
    object.SetActive(active);
    return object.AddComponent<Recorder>(log);
  }
  // Returns the entries and leaves the log empty, so each comparison covers only the steps since
  // the previous call. Tests also call it with the result unused, to drop the setup entries.
  Log Take() { return std::exchange(log, {}); }

  Log log;  // outlives the engine, whose shutdown still logs
  Engine engine;
};

TEST_F(LifecycleTest, ActiveObjectRunsCreateEnableThenFirstFrameBeforeItsFirstStep) {
  Make("a");
  EXPECT_EQ(Take(), (Log{"a.Create", "a.Enable"}));
  engine.RunFrame(0.02);  // exactly one physics step
  EXPECT_EQ(Take(), (Log{"a.FirstFrame", "a.Physics", "a.Frame", "a.AfterFrame"}));
  engine.RunFrame(0.01);  // no physics step this time
  EXPECT_EQ(Take(), (Log{"a.Frame", "a.AfterFrame"}));
}

TEST_F(LifecycleTest, ObjectMadeInactiveIsCreatedOnlyWhenFirstActive) {
  // Adding a component to an inactive object logs nothing, and a full frame with a physics step
  // does not change that. The creation step waits for the first activation.
  Recorder& r = Make("a", nullptr, false);
  engine.RunFrame(0.02);
  EXPECT_EQ(Take(), Log{});
  r.GetSceneObject().SetActive(true);
  EXPECT_EQ(Take(), (Log{"a.Create", "a.Enable"}));
  r.GetSceneObject().SetActive(false);
  r.GetSceneObject().SetActive(true);
  EXPECT_EQ(Take(), (Log{"a.Disable", "a.Enable"}));  // created once only
  engine.RunFrame(0.01);
  // The object was switched off and on before its first frame, yet the first-frame step comes
  // exactly once.
  EXPECT_EQ(Take(), (Log{"a.FirstFrame", "a.Frame", "a.AfterFrame"}));
}

TEST_F(LifecycleTest, ActivatingParentLeavesInactiveChildrenAlone) {
  Recorder& parent = Make("p", nullptr, false);
  Recorder& off = Make("off", &parent.GetTransform(), false);
  // This object's own flag is on, but its parent is off, so it is not active in the hierarchy and
  // its creation step has to wait.
  Make("on", &parent.GetTransform(), true);
  Make("grandchild", &off.GetTransform(), true);
  EXPECT_EQ(Take(), Log{});
  parent.GetSceneObject().SetActive(true);
  // Activation goes over the subtree twice: first creation steps for everything that became
  // active, then enable steps. Both passes skip "off" and, with it, "grandchild", although the
  // latter's own flag is on.
  EXPECT_EQ(Take(), (Log{"p.Create", "on.Create", "p.Enable", "on.Enable"}));
  EXPECT_FALSE(off.GetSceneObject().ActiveInHierarchy());
  off.GetSceneObject().SetActive(true);
  EXPECT_EQ(Take(), (Log{"off.Create", "grandchild.Create", "off.Enable", "grandchild.Enable"}));
  parent.GetSceneObject().SetActive(false);
  // Switching off goes parent first and depth first in child order, so "grandchild" comes before
  // its uncle "on". Destruction uses the reverse order, children before parents.
  EXPECT_EQ(Take(), (Log{"p.Disable", "off.Disable", "grandchild.Disable", "on.Disable"}));
}

TEST_F(LifecycleTest, DisabledComponentIsCreatedButNotEnabledOrStepped) {
  SceneObject& object = engine.CreateObject("a");
  object.SetActive(false);
  auto& r = object.AddComponent<Recorder>(log);
  // The object is still inactive here, so the component is already disabled when its creation step
  // comes. Activation then gives only the creation step; the enable and first-frame steps wait
  // until the component itself is enabled.
  r.SetEnabled(false);
  object.SetActive(true);
  engine.RunFrame(0.02);
  EXPECT_EQ(Take(), Log{"a.Create"});
  r.SetEnabled(true);
  engine.RunFrame(0.01);
  EXPECT_EQ(Take(), (Log{"a.Enable", "a.FirstFrame", "a.Frame", "a.AfterFrame"}));
}

TEST_F(LifecycleTest, DestroyDuringStepTakesEffectAtEndOfFrame) {
  Recorder& victim = Make("victim");
  Recorder& killer = Make("killer");
  // A weak handle that compares equal to null once its object is gone. The plain reference
  // `victim` gives no such sign and must not be used after the frame ends.
  Ref<SceneObject> ref(victim.GetSceneObject());
  killer.onFrame = [&](Recorder&) { engine.Destroy(victim.GetSceneObject()); };
  Take();
  engine.RunFrame(0.01);
  // Still stepped in the frame it was destroyed in; gone before the next.
  EXPECT_EQ(Take(), (Log{"victim.FirstFrame", "killer.FirstFrame", "victim.Frame", "killer.Frame", "victim.AfterFrame",
                         "killer.AfterFrame", "victim.Disable", "victim.Destroy"}));
  EXPECT_TRUE(ref == nullptr);
  // The action refers to the victim, which no longer exists, so it has to be removed before
  // another frame runs.
  killer.onFrame = nullptr;
  engine.RunFrame(0.01);
  // The two frames of 0.01 add up to 0.02, which is why a physics step appears in the second one.
  EXPECT_EQ(Take(), (Log{"killer.Physics", "killer.Frame", "killer.AfterFrame"}));
}

TEST_F(LifecycleTest, DestroyingParentSwitchesOffWholeTreeThenDestroysChildrenFirst) {
  Recorder& parent = Make("p");
  Recorder& child = Make("c", &parent.GetTransform());
  Make("gc", &child.GetTransform());
  Recorder& sleeper = Make("sleeper", &parent.GetTransform(), false);  // never created: no destruction step
  Ref<Component> sleeperRef(sleeper);
  Take();
  engine.Destroy(parent.GetSceneObject());
  // The request is visible on descendants at once, while the steps that go with it wait for the
  // end of the frame, as the empty log below shows.
  EXPECT_TRUE(child.GetSceneObject().IsDestroyRequested());
  EXPECT_EQ(Take(), Log{});
  engine.RunFrame(0.01);
  // The doomed tree still gets its full frame. Then the whole tree is disabled, deepest first,
  // before the first destruction step runs, so no object is destroyed while a relative is still
  // enabled.
  EXPECT_EQ(Take(), (Log{"p.FirstFrame", "c.FirstFrame", "gc.FirstFrame", "p.Frame", "c.Frame", "gc.Frame",
                         "p.AfterFrame", "c.AfterFrame", "gc.AfterFrame", "gc.Disable", "c.Disable", "p.Disable",
                         "gc.Destroy", "c.Destroy", "p.Destroy"}));
  EXPECT_TRUE(sleeperRef == nullptr);
  EXPECT_TRUE(engine.Roots().empty());
  EXPECT_EQ(engine.ObjectCount(), 0u);
}

TEST_F(LifecycleTest, DestroyingOneComponentLeavesTheObject) {
  Recorder& a = Make("a");
  SceneObject& object = a.GetSceneObject();
  Recorder& b = object.AddComponent<Recorder>(log);
  Ref<Component> aRef(a);
  Take();
  engine.Destroy(a);
  engine.RunFrame(0.01);
  // Both recorders log as "a", so the pairs are one entry from each. The single Disable and
  // Destroy come from the first component; the checks below confirm that the second is the one
  // left.
  EXPECT_EQ(Take(), (Log{"a.FirstFrame", "a.FirstFrame", "a.Frame", "a.Frame", "a.AfterFrame", "a.AfterFrame",
                         "a.Disable", "a.Destroy"}));
  EXPECT_TRUE(aRef == nullptr);
  ASSERT_EQ(object.Components().size(), 1u);
  EXPECT_EQ(object.Components()[0].get(), &b);
}

TEST_F(LifecycleTest, BuildScopeRunsAllCreationStepsBeforeAnyEnableStep) {
  {
    // While the scope is open, creation and enable steps are held back; its end runs them for what
    // was built. Without it the order would be a.Create, a.Enable, b.Create, b.Enable, and "a"
    // would be enabled before "b" exists.
    Engine::BuildScope scope(engine);
    Recorder& a = Make("a");
    Make("b", &a.GetTransform());
    Make("hidden", nullptr, false);
    EXPECT_EQ(log, Log{});
  }
  EXPECT_EQ(Take(), (Log{"a.Create", "b.Create", "a.Enable", "b.Enable"}));
}

TEST_F(LifecycleTest, ComponentAddedDuringAFrameIsCreatedAtOnceAndStartsNextFrame) {
  Recorder& a = Make("a");
  Take();
  a.onFrame = [&](Recorder& self) {
    self.onFrame = nullptr;
    Make("late");
  };
  engine.RunFrame(0.01);
  // The late entries sit between a.Frame and a.AfterFrame because they run inside the action. The
  // new component takes no part in the rest of this frame, not even its after-frame step.
  EXPECT_EQ(Take(), (Log{"a.FirstFrame", "a.Frame", "late.Create", "late.Enable", "a.AfterFrame"}));
  engine.RunFrame(0.02);
  EXPECT_EQ(Take(), (Log{"late.FirstFrame", "a.Physics", "late.Physics", "a.Frame", "late.Frame", "a.AfterFrame",
                         "late.AfterFrame"}));
}

TEST_F(LifecycleTest, ThrowingStepIsReportedAndTheFrameGoesOn) {
  testsupport::ReportCapture reports;
  Recorder& bad = Make("bad");
  bad.onFrame = [](Recorder&) { throw std::runtime_error("boom"); };
  Make("good");
  Take();
  engine.RunFrame(0.01);
  // A report names the object, then the class in brackets, then the exception text. The component
  // that threw stays in use and still gets its after-frame step below.
  EXPECT_EQ(reports.lines, (std::vector<std::string>{"bad (Recorder): boom"}));
  EXPECT_EQ(Take(),
            (Log{"bad.FirstFrame", "good.FirstFrame", "bad.Frame", "good.Frame", "bad.AfterFrame", "good.AfterFrame"}));
}

TEST_F(LifecycleTest, FailedCreationStepStillEnables) {
  // Compared as a difference, so errors counted before this test do not matter.
  std::size_t before = UnhandledErrorCount();
  testsupport::ReportCapture reports;
  SceneObject& object = engine.CreateObject("a");
  object.SetActive(false);
  Recorder& r = object.AddComponent<Recorder>(log);
  r.onCreate = [](Recorder&) { throw InvalidOperationError("Amount cannot be negative."); };
  object.SetActive(true);
  EXPECT_EQ(UnhandledErrorCount(), before + 1);
  EXPECT_EQ(reports.lines, (std::vector<std::string>{"a (Recorder): Amount cannot be negative."}));
  // The exception ends only the creation step. The component is still enabled, just as if creation
  // had succeeded.
  EXPECT_EQ(Take(), (Log{"a.Create", "a.Enable"}));
}

TEST_F(LifecycleTest, SceneLoadKeepsPersistentObjectsAndRunsHooksOnce) {
  // These are static so that the hook below can reach them without capturing anything.
  static int hookRuns = 0;
  static Log* hookLog = nullptr;
  hookRuns = 0;
  hookLog = &log;
  // The hook list is global: the hook does nothing once this test is over.
  Engine::AddBeforeFirstSceneHook([](Engine& e) {
    if (!hookLog) return;
    ++hookRuns;
    SceneObject& host = e.CreateObject("host");
    host.AddComponent<Recorder>(*hookLog);
    e.MarkPersistent(host);
  });
  engine.LoadScene("first", [&](Engine&) {
    Recorder& a = Make("a");
    Make("b", &a.GetTransform());
  });
  EXPECT_EQ(hookRuns, 1);
  EXPECT_EQ(engine.SceneName(), "first");
  // The hook's object is created and enabled before the scene builder starts. The builder itself
  // runs like a build scope: creation steps for both objects come first, then the enable steps.
  EXPECT_EQ(Take(), (Log{"host.Create", "host.Enable", "a.Create", "b.Create", "a.Enable", "b.Enable"}));

  // Asked for during a frame, the load waits for the end of that frame.
  Recorder* host = engine.Roots().front()->GetSceneObject().GetComponent<Recorder>();
  host->onFrame = [&](Recorder& self) {
    self.onFrame = nullptr;
    engine.LoadScene("second", [&](Engine&) { Make("c"); });
    // Still the old name, since the request has only been noted at this point.
    EXPECT_EQ(engine.SceneName(), "first");
  };
  engine.RunFrame(0.01);
  EXPECT_EQ(hookRuns, 1);
  EXPECT_EQ(engine.SceneName(), "second");
  // The old scene is torn down, children first, before the new builder runs. The host logs neither
  // Disable nor Destroy because it is persistent.
  EXPECT_EQ(Take(), (Log{"host.FirstFrame", "a.FirstFrame", "b.FirstFrame", "host.Frame", "a.Frame", "b.Frame",
                         "host.AfterFrame", "a.AfterFrame", "b.AfterFrame", "b.Disable", "a.Disable", "b.Destroy",
                         "a.Destroy", "c.Create", "c.Enable"}));
  ASSERT_EQ(engine.Roots().size(), 2u);
  EXPECT_EQ(engine.Roots()[0]->GetSceneObject().Name(), "host");
  hookLog = nullptr;
}

TEST_F(LifecycleTest, EngineShutdownDestroysEverything) {
  Log shutdownLog;
  {
    Engine other;
    SceneObject& object = other.CreateObject("x");
    // Persistence protects an object from scene loads only; engine shutdown still destroys it.
    other.MarkPersistent(object);
    object.AddComponent<Recorder>(shutdownLog);
    EXPECT_EQ(&Engine::Current(), &other);
  }
  // When the newer engine goes, the older one that is still alive becomes current again.
  EXPECT_EQ(&Engine::Current(), &engine);
  EXPECT_EQ(shutdownLog, (Log{"x.Create", "x.Enable", "x.Disable", "x.Destroy"}));
}

TEST_F(LifecycleTest, StepsLeftAtTheirDefaultsAreDroppedAndTheRestKept) {
  struct FrameOnly : Component {
    int frames = 0;
    void OnFrame() override { ++frames; }
  };
  struct PhysicsOnly : Component {
    int steps = 0;
    void OnPhysicsStep() override { ++steps; }
  };
  SceneObject& object = engine.CreateObject("a");
  auto& frameOnly = object.AddComponent<FrameOnly>();
  auto& physicsOnly = object.AddComponent<PhysicsOnly>();
  for (int i = 0; i < 3; ++i) engine.RunFrame(0.02);
  frameOnly.SetEnabled(false);
  object.SetActive(false);
  // Neither component may count this frame, because the object is inactive. That gives 3 + 0 + 2 =
  // 5 for both counters, and shows that enabling again restores the one step each class overrides.
  engine.RunFrame(0.02);
  object.SetActive(true);
  frameOnly.SetEnabled(true);
  for (int i = 0; i < 2; ++i) engine.RunFrame(0.02);
  EXPECT_EQ(frameOnly.frames, 5);
  EXPECT_EQ(physicsOnly.steps, 5);
}

TEST_F(LifecycleTest, StepsLearntUnusedForOneClassLeaveOtherClassesOnTheSameObjectAlone) {
  struct Plain : Component {};
  // Its first instance teaches the engine that Plain uses no step at all, its destruction step included.
  SceneObject& first = engine.CreateObject("first");
  first.AddComponent<Plain>();
  engine.RunFrame(0.02);
  engine.Destroy(first);
  engine.RunFrame(0.02);

  SceneObject& second = engine.CreateObject("second");
  second.AddComponent<Plain>();
  // Gives the engine a frame with only the step-free class on this object. The recorder added
  // afterwards must still receive its complete set of steps, including the destruction step.
  engine.RunFrame(0.02);
  second.AddComponent<Recorder>(log);
  engine.RunFrame(0.02);
  engine.Destroy(second);
  engine.RunFrame(0.02);
  EXPECT_EQ(Take(), (Log{"second.Create", "second.Enable", "second.FirstFrame", "second.Physics", "second.Frame",
                         "second.AfterFrame", "second.Physics", "second.Frame", "second.AfterFrame", "second.Disable",
                         "second.Destroy"}));
}

TEST_F(LifecycleTest, SystemsOutliveEveryObject) {
  // Static because a local class cannot use the automatic variables of the function around it.
  static Log* systemLog = nullptr;
  struct World : EngineSystem {
    explicit World(Engine&) {}
    ~World() override { systemLog->push_back("world gone"); }
  };
  Log shutdownLog;
  systemLog = &shutdownLog;
  {
    Engine other;
    World& world = other.GetSystem<World>();
    // The first request creates the system and later ones return the same instance. Finding never
    // creates, and each engine has its own systems, so the fixture's engine has none of this type.
    EXPECT_EQ(&other.GetSystem<World>(), &world);
    EXPECT_EQ(other.FindSystem<World>(), &world);
    EXPECT_EQ(engine.FindSystem<World>(), nullptr);
    other.CreateObject("x").AddComponent<Recorder>(shutdownLog);
  }
  // The system's destructor runs after the last object's destruction step, so components can still
  // use systems while they shut down.
  EXPECT_EQ(shutdownLog, (Log{"x.Create", "x.Enable", "x.Disable", "x.Destroy", "world gone"}));
}

TEST_F(LifecycleTest, LookupsFollowTheHierarchy) {
  struct Marker : Component {};
  Recorder& root = Make("root");
  SceneObject& off = engine.CreateObject("off", &root.GetTransform());
  off.SetActive(false);
  Marker& hidden = off.AddComponent<Marker>();
  SceneObject& on = engine.CreateObject("on", &root.GetTransform());
  Marker& shown = on.AddComponent<Marker>();
  SceneObject& leaf = engine.CreateObject("leaf", &on.GetTransform());

  // By default a search of children passes over inactive objects. With `true` the inactive one is
  // found first, since it was created before its sibling.
  EXPECT_EQ(root.GetSceneObject().GetComponentInChildren<Marker>(), &shown);
  EXPECT_EQ(root.GetSceneObject().GetComponentInChildren<Marker>(true), &hidden);
  std::vector<Marker*> all;
  root.GetSceneObject().GetComponentsInChildren(all, true);
  EXPECT_EQ(all, (std::vector<Marker*>{&hidden, &shown}));
  EXPECT_EQ(leaf.GetComponentInParent<Marker>(), &shown);
  // The upward search continues past the direct parent until it finds a match, here two levels up.
  EXPECT_EQ(leaf.GetComponentInParent<Recorder>(), &root);
  EXPECT_EQ(leaf.GetComponent<Marker>(), nullptr);
  on.AddComponent<Marker>();
  std::vector<Marker*> onOwn;
  on.GetComponents(onOwn);
  EXPECT_EQ(onOwn.size(), 2u);
  EXPECT_EQ(onOwn[0], &shown);
}

TEST_F(LifecycleTest, SwitchOffStepThatReactivatesLeavesTheSubtreeEnabled) {
  Recorder& parent = Make("p");
  Recorder& child = Make("c", &parent.GetTransform());
  parent.onDisable = [](Recorder& self) {
    self.onDisable = nullptr;
    self.GetSceneObject().SetActive(true);
  };
  Take();
  parent.GetSceneObject().SetActive(false);
  // The child logs nothing: the parent's disable step reactivates the object before the switch-off
  // reaches the child, and the rest of the switch-off is then dropped.
  EXPECT_EQ(Take(), (Log{"p.Disable", "p.Enable"}));
  EXPECT_TRUE(child.GetSceneObject().ActiveInHierarchy());
  EXPECT_TRUE(child.IsActiveAndEnabled());
  engine.RunFrame(0.01);
  // p was enabled again after c, so it now steps after c.
  EXPECT_EQ(Take(), (Log{"p.FirstFrame", "c.FirstFrame", "c.Frame", "p.Frame", "c.AfterFrame", "p.AfterFrame"}));
}

TEST_F(LifecycleTest, ChildMovedOutOfADoomedParentSurvivesAndCanBeDestroyedLater) {
  Recorder& parent = Make("p");
  Recorder& child = Make("c", &parent.GetTransform());
  Ref<SceneObject> childRef(child.GetSceneObject());
  Take();
  engine.Destroy(parent.GetSceneObject());
  child.GetTransform().SetParent(nullptr);
  // The child was doomed only through its parent, so leaving the parent lifts the request.
  // Destroying it later must work as for an object that was never marked.
  EXPECT_FALSE(child.GetSceneObject().IsDestroyRequested());
  engine.RunFrame(0.01);
  ASSERT_TRUE(childRef != nullptr);
  EXPECT_NO_THROW(childRef->AddComponent<Recorder>(log));
  engine.Destroy(*childRef);
  engine.RunFrame(0.01);
  EXPECT_TRUE(childRef == nullptr);
}

TEST_F(LifecycleTest, ChildGivenToDestroyItselfGoesEvenWhenMovedOut) {
  Recorder& parent = Make("p");
  Recorder& child = Make("c", &parent.GetTransform());
  Ref<SceneObject> childRef(child.GetSceneObject());
  engine.Destroy(parent.GetSceneObject());
  // This gives the child a request of its own, which moving it elsewhere does not lift.
  engine.Destroy(child.GetSceneObject());
  child.GetTransform().SetParent(nullptr);
  EXPECT_TRUE(child.GetSceneObject().IsDestroyRequested());
  engine.RunFrame(0.01);
  EXPECT_TRUE(childRef == nullptr);
}

TEST_F(LifecycleTest, ObjectMovedUnderADoomedParentGoesWithIt) {
  Recorder& parent = Make("p");
  Recorder& stray = Make("s");
  Ref<SceneObject> strayRef(stray.GetSceneObject());
  engine.Destroy(parent.GetSceneObject());
  // The move comes after the request, so what is destroyed depends on the hierarchy at the end of
  // the frame, not at the time of the call.
  stray.GetTransform().SetParent(&parent.GetTransform());
  engine.RunFrame(0.01);
  EXPECT_TRUE(strayRef == nullptr);
}

TEST_F(LifecycleTest, SceneLoadAskedForByACreationStepWaitsForTheNextFrameEnd) {
  engine.LoadScene("boot", [&](Engine&) {
    Recorder& a = Make("a");
    // There is still time to set this after adding the component, because a scene builder's
    // creation steps run only once the builder has returned.
    a.onCreate = [&](Recorder&) { engine.LoadScene("game", [&](Engine&) { Make("g"); }); };
    Make("b");
  });
  // The boot scene is wired up completely; the load it asked for has not torn it down mid-way.
  EXPECT_EQ(engine.SceneName(), "boot");
  EXPECT_EQ(Take(), (Log{"a.Create", "b.Create", "a.Enable", "b.Enable"}));
  engine.RunFrame(0.01);
  EXPECT_EQ(engine.SceneName(), "game");
  // Separate roots are torn down one after the other, each disabled and destroyed before the next.
  // Within a single tree, all disabling comes first.
  EXPECT_EQ(Take(), (Log{"a.FirstFrame", "b.FirstFrame", "a.Frame", "b.Frame", "a.AfterFrame", "b.AfterFrame",
                         "a.Disable", "a.Destroy", "b.Disable", "b.Destroy", "g.Create", "g.Enable"}));
}

TEST_F(LifecycleTest, FailingSceneBuilderAskedForDuringAFrameIsReportedAndTheFrameEnds) {
  testsupport::ReportCapture reports;
  Recorder& a = Make("a");
  a.onFrame = [&](Recorder& self) {
    self.onFrame = nullptr;
    engine.LoadScene("broken", [&](Engine&) {
      Make("half");
      throw FormatError("level.json: bad segment");
    });
  };
  bool drawn = false;
  // Shows that the end-of-frame hooks still run in a frame whose scene load fails.
  engine.AddPhaseHook(Engine::Phase::EndOfFrame, [&] { drawn = true; });
  EXPECT_NO_THROW(engine.RunFrame(0.01));
  EXPECT_TRUE(drawn);
  EXPECT_EQ(reports.lines, (std::vector<std::string>{"Engine::LoadScene(): 'broken': level.json: bad segment"}));
  // What the builder made before failing is still wired up.
  EXPECT_EQ(engine.SceneName(), "broken");
  ASSERT_EQ(engine.Roots().size(), 1u);
  EXPECT_EQ(engine.Roots()[0]->GetSceneObject().Name(), "half");
}

// Uses no fixture, because the fixture's own engine would remain as the current one and the final
// null check could not hold.
TEST(EngineCurrentTest, DestroyingEnginesOutOfOrderNeverLeavesADanglingCurrent) {
  auto first = std::make_unique<Engine>();
  auto second = std::make_unique<Engine>();
  EXPECT_EQ(&Engine::Current(), second.get());
  first.reset();
  EXPECT_EQ(&Engine::Current(), second.get());
  // Were the first engine still remembered after its destruction, it would become current here.
  // The result has to be null instead.
  second.reset();
  EXPECT_EQ(Engine::CurrentOrNull(), nullptr);
  EXPECT_THROW(Engine::Current(), InvalidOperationError);
}

}  // namespace
}  // namespace engine
