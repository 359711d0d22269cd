/*
 * Runs ActionsSequence inside a real Engine that the tests step one frame at a time. The fixture
 * holds the engine, one sequence, a frame counter and a log; Note actions write their id and the
 * current frame into that log, so a test can tell when an action ran. A test fills the sequence,
 * calls Invoke() to get a task, steps frames, then checks the log or the scene together with how
 * the task ended. Two tables cover timing and the targets of StateAction, and single tests cover
 * destruction, errors, cancellation, allocation and loading from JSON.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/anim/AnimationGraph.h"
#include "engine/anim/AnimationStateMachine.h"
#include "engine/anim/RegisterAnimTypes.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/data/AssetDatabase.h"
#include "engine/data/Instantiate.h"
#include "engine/data/Template.h"
#include "engine/data/TypeRegistry.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/RegisterPhysicsTypes.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RegisterRenderTypes.h"
#include "game/helpers/ActionsSequence.h"
#include "game/helpers/RegisterHelperTypes.h"
#include "game/helpers/SingletonHelper.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/ScratchFolder.h"

namespace SceneHelpers {
namespace {

using engine::Engine;
using Status = engine::Task<>::Status;

// Notes the frame it ran in (0: inside the Invoke call) into a shared log.
class Note : public ActionsSequence::Action {
 public:
  // The delay parameter hides the inherited field of the same name, hence this->delay. The log and
  // the frame are held by reference, so both must outlive the action; the frame is read when
  // Invoke() runs, not when the action is made.
  Note(int id, float delay, std::vector<std::pair<int, int>>& log, const int& frame) : id(id), log(log), frame(frame) {
    this->delay = delay;
  }
  void Invoke() override { log.emplace_back(id, frame); }
  int id;
  std::vector<std::pair<int, int>>& log;
  const int& frame;
};

// Fails when it comes due, so a test can follow the error from an action into the task of the run.
class Throw : public ActionsSequence::Action {
 public:
  explicit Throw(float d) { delay = d; }
  void Invoke() override { throw std::runtime_error("Throw.Invoke(): on purpose"); }
};

// Holds one scene with one object that carries the sequence under test. The pointers owner and
// sequence are plain, so sequence must not be used once a test has destroyed the component.
class ActionsSequenceTest : public testing::Test {
 protected:
  ActionsSequenceTest() {
    // The hook goes in before the scene loads. Waiting depends on the SingletonHelper host object:
    // a test that destroys it sees the run cancelled at its first wait.
    SingletonHelper::RegisterHook();
    engine.LoadScene("scene", [](Engine&) {});
    owner = &engine.CreateObject("Sequence");
    sequence = &owner->AddComponent<ActionsSequence>();
  }
  void Frame(double dt) {
    // Counting before the engine runs makes the first frame 1, which leaves 0 free to mean inside
    // the Invoke() call, before any frame.
    ++frame;
    engine.RunFrame(dt);
  }
  void Add(int id, float delay) { sequence->AddAction(std::make_shared<Note>(id, delay, log, frame)); }
  // The frame each noted action ran in, by id; -1 for never.
  std::vector<int> RanAt(int count) const {
    // Ids serve as indexes here, so count must be greater than every logged id. A log of (0, 0),
    // (1, 0), (2, 4) with count 3 gives {0, 0, 4}; an id logged twice keeps its later frame.
    std::vector<int> at(count, -1);
    for (auto [id, f] : log) at[id] = f;
    return at;
  }

  Engine engine;
  engine::SceneObject* owner = nullptr;
  ActionsSequence* sequence = nullptr;
  std::vector<std::pair<int, int>> log;
  int frame = 0;
};

// One row of the timing table. The action made from delays[i] gets id i, so ranAt needs one entry
// for each delay, in the order of delays and not in the order of running.
struct TimingCase {
  const char* name;
  std::vector<float> delays;
  double dt;
  int frames;
  double timeScale;
  std::vector<int> ranAt;  // per action, the frame it ran in (0: inside Invoke), -1 never
  bool completes;
};

class TimingTest : public ActionsSequenceTest, public testing::WithParamInterface<TimingCase> {};

// Delays count from the start of the run, not from the previous action. The time scale is set
// before Invoke(), so it holds for the whole run.
TEST_P(TimingTest, RunsEachActionAtItsDelayFromTheStart) {
  const TimingCase& c = GetParam();
  for (std::size_t i = 0; i < c.delays.size(); ++i) Add(static_cast<int>(i), c.delays[i]);
  engine.SetTimeScale(c.timeScale);
  engine::Task<> run = sequence->Invoke();
  Add(99, 0.0f);  // added during the run: joins later runs only
  // A row with 0 frames skips this loop, so its task must already be complete when Invoke()
  // returns.
  for (int i = 0; i < c.frames; ++i) Frame(c.dt);
  EXPECT_EQ(RanAt(static_cast<int>(c.delays.size())), c.ranAt) << c.name;
  EXPECT_EQ(run.IsCompletedSuccessfully(), c.completes) << c.name;
  EXPECT_TRUE(std::none_of(log.begin(), log.end(), [](auto entry) { return entry.first == 99; })) << c.name;
}

// With steps of 0.25 a delay of 1 is reached in frame 4, and delays 0.5, 0.2, 0.2 give frames 2,
// 1, 1. With steps of 0.35 the clock reads 0.35 and then 0.70, so 0.1 and 0.3 share frame 1 and
// 0.4 falls in frame 2. At time scale 0, twelve frames add no scaled time and the task stays open.
// The tests are named by index because googletest does not accept spaces in test names.
INSTANTIATE_TEST_SUITE_P(
    Cases, TimingTest,
    testing::Values(TimingCase{"equal delays run together inside the call", {0, 0, 1}, 0.25, 4, 1, {0, 0, 4}, true},
                    TimingCase{"empty completes inside the call", {}, 0.25, 0, 1, {}, true},
                    TimingCase{"sorted by delay", {0.5f, 0.2f, 0.2f}, 0.25, 2, 1, {2, 1, 1}, true},
                    TimingCase{
                        "a late frame runs every due action at once", {0.1f, 0.3f, 0.4f}, 0.35, 2, 1, {1, 1, 2}, true},
                    TimingCase{"time scale 0 holds a positive delay", {0, 1}, 0.25, 12, 0, {0, -1}, false}),
    [](const auto& info) { return std::string("Case") + std::to_string(info.index); });

TEST_F(ActionsSequenceTest, EqualDelaysAllRunWhateverTheirOrder) {
  // The order between equal delays is not fixed, but all of them run in the same call and before a later one.
  for (int i = 0; i < 20; ++i) Add(i, i == 19 ? 0.1f : 0.0f);
  engine::Task<> run = sequence->Invoke();
  // Ids 0 to 18 have no delay and run before Invoke() returns; only id 19, at 0.1, still waits.
  ASSERT_EQ(log.size(), 19u);
  Frame(0.25);
  ASSERT_EQ(log.size(), 20u);
  // The first frame of 0.25 passes the delay of 0.1, so id 19 is logged last, with frame 1.
  EXPECT_EQ(log.back(), std::make_pair(19, 1));
  EXPECT_TRUE(run.IsCompletedSuccessfully());
}

// Losing its component counts as a normal end: the task completes successfully, without an error
// or a cancellation, and the remaining actions never run.
TEST_F(ActionsSequenceTest, DestroyedWhileWaitingEndsTheRunQuietly) {
  Add(0, 0.0f);
  Add(1, 0.5f);
  Add(2, 1.0f);
  engine::Task<> run = sequence->Invoke();
  engine.Destroy(*sequence);
  // Eight frames cover 2 seconds, well past the last delay of 1, so an action that survived the
  // destruction would show up in the log.
  for (int i = 0; i < 8; ++i) Frame(0.25);
  EXPECT_EQ(RanAt(3), (std::vector<int>{0, -1, -1}));
  EXPECT_TRUE(run.IsCompletedSuccessfully());
  EXPECT_NE(owner, nullptr);
}

// The throwing action is due in frame 1 and action 1 in frame 2. Four frames are stepped, so a
// missing action 1 means the run stopped at the error and not that time ran out.
TEST_F(ActionsSequenceTest, AnErrorInAnActionEndsTheRunWithThatError) {
  Add(0, 0.0f);
  sequence->AddAction(std::make_shared<Throw>(0.25f));
  Add(1, 0.5f);
  engine::Task<> run = sequence->Invoke();
  for (int i = 0; i < 4; ++i) Frame(0.25);
  EXPECT_EQ(RanAt(2), (std::vector<int>{0, -1}));
  ASSERT_TRUE(run.IsFaulted());
  // The task carries the exception that the action threw, so rethrowing it gives back the same
  // type.
  EXPECT_THROW(std::rethrow_exception(run.Error()), std::runtime_error);
}

// An action without a delay needs no wait and still runs. The cancellation comes at the wait for
// 0.5, inside Invoke(), which is why no frame is stepped.
TEST_F(ActionsSequenceTest, NoWaitHostCancelsTheRunAtItsFirstWait) {
  engine.DestroyImmediate(SingletonHelper::HostObject());
  Add(0, 0.0f);
  Add(1, 0.5f);
  engine::Task<> run = sequence->Invoke();
  EXPECT_EQ(RanAt(2), (std::vector<int>{0, -1}));
  EXPECT_TRUE(run.IsCancelled());
  (void)run.Error();
}

// One StateAction on one kind of target; the state of the scene after it ran.
enum class Kind { Object, Body, Collider, Renderer, Asset, None };

// One row of the StateAction table. The text in after is built by the test from the state of the
// object and then, if the row has one, of its component.
struct StateCase {
  const char* name;
  Kind kind;
  StateActionType action;
  bool startOn;  // object active / body simulated / renderer enabled before
  std::string after;
};

class StateActionTest : public ActionsSequenceTest, public testing::WithParamInterface<StateCase> {};

TEST_P(StateActionTest, SwitchesOrDestroysItsKindOfTarget) {
  const StateCase& c = GetParam();
  engine::SceneObject& object = engine.CreateObject("Target");
  engine::Component* component = nullptr;
  // A material is not part of the scene. It stands for a target that the action can neither switch
  // nor destroy, and as a local it stays alive through the run.
  engine::Material material;
  ActionsSequence::StateAction state;
  state.action = c.action;
  switch (c.kind) {
    case Kind::Object:
      state.target = &object;
      break;
    case Kind::Body: {
      auto& body = object.AddComponent<engine::Rigidbody>();
      // For a body, on means moved by physics, which is the opposite of kinematic, hence the
      // negation.
      body.SetIsKinematic(!c.startOn);
      component = &body;
      break;
    }
    case Kind::Collider:
      component = &object.AddComponent<engine::BoxCollider>();
      break;
    case Kind::Renderer:
      component = &object.AddComponent<engine::MeshRenderer>();
      break;
    case Kind::Asset:
      state.target = &material;
      break;
    case Kind::None:
      break;
  }
  if (component != nullptr) state.target = component;
  // The starting state goes on the thing the action should change: the renderer's own flag, or the
  // object's for an object or a collider. Without it the rows that switch something on would start
  // out on and prove nothing.
  if (c.kind == Kind::Renderer) component->SetEnabled(c.startOn);
  if (c.kind == Kind::Object || c.kind == Kind::Collider) object.SetActive(c.startOn);
  // These references are taken before the run because they compare equal to nullptr once their
  // target is destroyed, which a plain pointer cannot show.
  engine::Ref<engine::SceneObject> objectRef(&object);
  engine::Ref<engine::Component> componentRef(component);
  sequence->stateActions.push_back(state);
  engine::Task<> run = sequence->Invoke();
  // Destruction takes effect at the end of a frame, so one frame must pass before the result is
  // read.
  Frame(0.02);
  ASSERT_TRUE(run.IsCompletedSuccessfully()) << c.name;

  std::string after;
  if (objectRef == nullptr) {
    after = "object gone";
  } else {
    after = objectRef->ActiveSelf() ? "active" : "inactive";
    // The plain pointer only tells whether this row had a component, and it must not be followed
    // here. Whether the component still lives is asked of componentRef.
    if (component != nullptr) {
      if (componentRef == nullptr) {
        after += ", component gone";
      } else if (auto* body = dynamic_cast<engine::Rigidbody*>(componentRef.Get())) {
        after += body->IsKinematic() ? ", kinematic" : ", simulated";
      } else {
        after += componentRef->Enabled() ? ", enabled" : ", disabled";
      }
    }
  }
  EXPECT_EQ(after, c.after) << c.name;
}

using T = StateActionType;
// Switching a collider acts on its object, so the off row ends as inactive while the collider's
// own flag stays enabled. A renderer is switched by itself and its object stays active.
INSTANTIATE_TEST_SUITE_P(
    Cases, StateActionTest,
    testing::Values(
        StateCase{"object off", Kind::Object, T::Deactivate, true, "inactive"},
        StateCase{"object on", Kind::Object, T::Activate, false, "active"},
        StateCase{"body off makes it kinematic", Kind::Body, T::Deactivate, true, "active, kinematic"},
        StateCase{"body on lets physics move it", Kind::Body, T::Activate, false, "active, simulated"},
        StateCase{"collider off switches its object", Kind::Collider, T::Deactivate, true, "inactive, enabled"},
        StateCase{"collider on switches its object", Kind::Collider, T::Activate, false, "active, enabled"},
        StateCase{"renderer off", Kind::Renderer, T::Deactivate, true, "active, disabled"},
        StateCase{"renderer on", Kind::Renderer, T::Activate, false, "active, enabled"},
        StateCase{"destroy a component keeps its object", Kind::Renderer, T::Destroy, true, "active, component gone"},
        StateCase{"destroy an object", Kind::Object, T::Destroy, true, "object gone"},
        StateCase{"an asset is left alone", Kind::Asset, T::Deactivate, true, "active"},
        StateCase{"no target is skipped", Kind::None, T::Destroy, true, "active"}),
    [](const auto& info) { return std::string("Case") + std::to_string(info.index); });

// Each list gets one usable entry, and each of the three also gets one with its target left out.
// The run must pass over the empty entries and still complete.
TEST_F(ActionsSequenceTest, MaterialAnimationAndEventActionsDoTheirOneThing) {
  engine::SceneObject& object = engine.CreateObject("Door");
  auto& renderer = object.AddComponent<engine::MeshRenderer>();
  engine::Material red, blue;
  engine::AnimationGraph graph;
  graph.SetName("graph");
  engine::AnimationParameter open;
  open.name = "Open";
  open.type = engine::AnimationParameter::Type::Trigger;
  graph.parameters.push_back(open);
  graph.states.emplace_back().name = "Shut";
  auto& machine = object.AddComponent<engine::AnimationStateMachine>();
  machine.SetGraph(engine::Ref<engine::AnimationGraph>(graph));
  int calls = 0;

  ActionsSequence::MaterialsChangeAction swap;
  swap.renderer = &renderer;
  // Blue comes first, and the check below expects the renderer's material to be the first entry of
  // this list.
  swap.materials = {&blue, &red};
  sequence->materialChanges.push_back(swap);
  ActionsSequence::MaterialsChangeAction missing;  // no renderer: skipped
  missing.materials = {&red};
  sequence->materialChanges.push_back(missing);
  ActionsSequence::AnimationAction trigger;
  trigger.animator = &machine;
  trigger.trigger = "Open";
  sequence->animations.push_back(trigger);
  sequence->animations.emplace_back();  // no state machine: skipped
  ActionsSequence::EventAction raise;
  raise.events = std::make_shared<engine::Event<>>();
  raise.events->Subscribe([&calls] { ++calls; });
  raise.events->Subscribe([&calls] { calls += 10; });
  sequence->events.push_back(raise);
  sequence->events.emplace_back();  // no event list: skipped

  engine::Task<> run = sequence->Invoke();
  // No delay is set on these entries, so they are due at once and the run ends without a frame.
  EXPECT_TRUE(run.IsCompletedSuccessfully());
  EXPECT_EQ(renderer.material, &blue);
  EXPECT_TRUE(machine.IsTriggerSet("Open"));
  // The two subscribers add 1 and 10, so 11 means each was called exactly once.
  EXPECT_EQ(calls, 11);
}

// Measures the second of two identical runs, so memory that is set up once and kept does not count
// against the waiting frames.
TEST_F(ActionsSequenceTest, AWaitingFrameAllocatesNothing) {
  int calls = 0;
  ActionsSequence::EventAction raise;
  raise.events = std::make_shared<engine::Event<>>();
  raise.events->Subscribe([&calls] { ++calls; });
  for (int i = 1; i <= 10; ++i) {
    raise.delay = 0.1f * static_cast<float>(i);
    // Each entry is a copy with its own delay, from 0.1 to 1.0, but the copies share one event
    // through the shared pointer.
    sequence->events.push_back(raise);
  }
  engine::Task<> warm = sequence->Invoke();
  // Sixty frames of 0.02 make 1.2 seconds, enough to pass the last delay of 1.0.
  for (int i = 0; i < 60; ++i) Frame(0.02);
  ASSERT_TRUE(warm.IsCompletedSuccessfully());

  engine::Task<> run = sequence->Invoke();
  // Counting starts after Invoke(), so what starting a run allocates is left out and only the
  // frames are measured.
  testsupport::AllocationScope scope;
  for (int i = 0; i < 60; ++i) Frame(0.02);
  EXPECT_EQ(scope.Count(), 0u);
  EXPECT_TRUE(run.IsCompletedSuccessfully());
  // Ten actions in each of two runs.
  EXPECT_EQ(calls, 20);
}

// Loads a sequence from JSON and checks that ids, component names and asset paths turn into
// references to the right things. No run is started, so only the data is tested.
TEST_F(ActionsSequenceTest, DesignerDataNamesObjectsComponentsAndAssets) {
  const testsupport::ScratchFolder scratch("jetstack-sequence");
  const std::filesystem::path& folder = scratch.Path();
  // Each stream is a temporary that closes at the end of its statement, so the file is complete
  // before the database reads it.
  std::ofstream(folder / "blue.json") << R"({"type": "Material"})";
  std::ofstream(folder / "door.json") << R"({"type": "Template", "root": {"name": "Door", "id": "door",
    "components": [{"type": "MeshRenderer"}, {"type": "BoxCollider"},
      {"type": "ActionsSequence",
       "stateActions": [{"delay": 1, "target": {"ref": "leaf"}, "action": "Deactivate"},
                        {"delay": 2, "target": {"ref": "door", "component": "BoxCollider"}, "action": "Destroy"},
                        {"target": {"asset": "blue.json"}}],
       "materialChanges": [{"delay": 0.5, "renderer": {"ref": "door", "component": "MeshRenderer"},
                            "materials": [{"asset": "blue.json"}]}],
       "animations": [{"delay": 3, "trigger": "Open"}], "events": [{"delay": 4}]}],
    "children": [{"name": "Leaf", "id": "leaf"}]}})";
  // The action name matches no StateActionType, so loading must fail instead of falling back to a
  // default.
  std::ofstream(folder / "bad.json") << R"({"type": "Template", "root": {"name": "Door", "components": [
      {"type": "ActionsSequence", "stateActions": [{"action": "Explode"}]}]}})";
  // The types named in the JSON must be registered before the database loads a template that uses
  // them.
  engine::TypeRegistry registry;
  engine::RegisterDataTypes(registry);
  engine::RegisterPhysicsTypes(registry);
  engine::RegisterAnimTypes(registry);
  engine::RegisterRenderTypes(registry);
  RegisterHelperTypes(registry);
  engine::AssetDatabase database(folder, registry);
  engine::SceneObject& door = engine::Instantiate(database.Load<engine::Template>("door.json"));
  const auto& read = *door.GetComponent<ActionsSequence>();
  ASSERT_EQ(read.stateActions.size(), 3u);
  EXPECT_EQ(read.stateActions[0].delay, 1.0f);
  // The id leaf must lead to the child of this copy, so references inside a template are carried
  // over to the instantiated objects.
  EXPECT_EQ(read.stateActions[0].target.Get(), &door.GetTransform().GetChild(0).GetSceneObject());
  EXPECT_EQ(read.stateActions[0].action, StateActionType::Deactivate);
  EXPECT_EQ(read.stateActions[1].target.Get(), door.GetComponent<engine::BoxCollider>());
  EXPECT_EQ(read.stateActions[1].action, StateActionType::Destroy);
  // Loading the same path again gives the same material, so comparing addresses is enough.
  EXPECT_EQ(read.stateActions[2].target.Get(), database.Load<engine::Material>("blue.json").Get());
  ASSERT_EQ(read.materialChanges.size(), 1u);
  EXPECT_EQ(read.materialChanges[0].renderer.Get(), door.GetComponent<engine::MeshRenderer>());
  EXPECT_EQ(read.materialChanges[0].materials.size(), 1u);
  ASSERT_EQ(read.animations.size(), 1u);
  EXPECT_EQ(read.animations[0].trigger, "Open");
  EXPECT_EQ(read.events.size(), 1u);
  EXPECT_THROW(database.Load<engine::Template>("bad.json"), engine::AssetError);
}

}  // namespace
}  // namespace SceneHelpers
