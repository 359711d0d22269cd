/*
 * Steps AnimationStateMachine through frames and checks the state it reaches, the poses it gives
 * to child objects and the problems it reports. Graphs are either JSON written to a scratch folder
 * and loaded through an AssetDatabase, or built in code and handed over with SetGraph. A test sets
 * parameters first and then runs a frame, since transitions are taken when the machine steps, not
 * when a parameter changes. The parameterized suite at the end needs no engine: it loads one
 * faulty graph at a time and compares the problem text.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/AnimationGraph.h"
#include "engine/anim/AnimationStateMachine.h"
#include "engine/anim/RegisterAnimTypes.h"
#include "engine/core/Engine.h"
#include "engine/core/MathUtils.h"
#include "engine/data/AssetDatabase.h"
#include "engine/data/AssetError.h"
#include "engine/data/Instantiate.h"
#include "engine/data/TypeRegistry.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/ReportCapture.h"
#include "tests/support/ScratchFolder.h"

namespace engine {
namespace {

using Type = AnimationParameter::Type;
using Mode = AnimationCondition::Mode;

// Built once, on the first call, and kept until the program ends, so it outlives each database
// that is constructed with it. Both sets of types have to be registered before a graph or template
// is loaded.
TypeRegistry& Registry() {
  static TypeRegistry registry = [] {
    TypeRegistry made;
    RegisterDataTypes(made);
    RegisterAnimTypes(made);
    return made;
  }();
  return registry;
}

// The racer's look: idle, running, flying with the flames shown and the body leant forward, falling with the arm up.
constexpr const char* kRacerGraph = R"({"type": "AnimationGraph",
  // what the racer's movement drives
  "parameters": [{"name": "Fly", "type": "Bool"}, {"name": "Fall", "type": "Bool"},
                 {"name": "Speed", "type": "Float"}, {"name": "Reset", "type": "Trigger"}],
  "defaultState": "Idle",
  "states": [
    {"name": "Run", "position": [{"object": "Body", "value": [0, 0.1, 0]}]},
    {"name": "Idle"},
    {"name": "Fly", "active": [{"object": "Flames", "value": true}],
                    "rotation": [{"object": "Body", "value": [40, 0, 0]}]},
    {"name": "Fall", "rotation": [{"object": "Body/Arm", "value": [0, 0, 90]}], "scale": [{"object": "", "value": [1, 2, 1]}]}],
  "transitions": [
    {"from": "*", "to": "Idle", "conditions": [{"parameter": "Reset"}]},
    {"from": "*", "to": "Fly", "conditions": [{"parameter": "Fly"}], "duration": 0.5},
    {"from": "*", "to": "Fall", "conditions": [{"parameter": "Fall"}]},
    {"from": "Idle", "to": "Run", "conditions": [{"parameter": "Speed", "mode": "Greater", "threshold": 0.1}]},
    {"from": "Run", "to": "Idle", "conditions": [{"parameter": "Speed", "mode": "Less", "threshold": 0.1}]},
    {"from": "Fly", "to": "Run", "conditions": [{"parameter": "Fly", "mode": "False"}]},
    {"from": "Fall", "to": "Run", "conditions": [{"parameter": "Fall", "mode": "False"}]}]})";

// The rest values differ from the defaults: Body stands at height 1, Arm is turned by -10 degrees
// and Flames starts inactive. A machine that went back to zero or identity instead of to the
// template's values would therefore fail the tests.
constexpr const char* kRacerTemplate = R"({"type": "Template", "root": {"name": "Racer",
  "components": [{"type": "AnimationStateMachine", "graph": {"asset": "racer-graph.json"}}],
  "children": [
    {"name": "Body", "position": [0, 1, 0], "children": [{"name": "Arm", "rotation": [0, 0, -10]}]},
    {"name": "Flames", "active": false}]}})";

// Graphs made in code.
AnimationParameter Parameter(const char* name, Type type) {
  AnimationParameter made;
  made.name = name;
  made.type = type;
  return made;
}
// The state names no child, so it poses nothing until a test adds entries to it.
AnimationState State(const char* name) {
  AnimationState made;
  made.name = name;
  return made;
}
// The defaults suit bools and triggers, which need only a name; the threshold matters for Greater
// and Less.
AnimationCondition When(const char* parameter, Mode mode = Mode::True, float threshold = 0) {
  AnimationCondition made;
  made.parameter = parameter;
  made.mode = mode;
  made.threshold = threshold;
  return made;
}
// `from` may be "*" for any state. An empty condition list holds at once, and a duration of 0
// poses without a blend.
AnimationTransition Move(const char* from, const char* to, std::vector<AnimationCondition> conditions,
                         float duration = 0) {
  AnimationTransition made;
  made.from = from;
  made.to = to;
  made.conditions = std::move(conditions);
  made.duration = duration;
  return made;
}

// A quaternion and its negative are the same rotation, so the absolute dot product is compared
// with 1. The tolerance of 1e-5 on the dot product lets through a difference of about half a
// degree.
void ExpectRotation(const glm::quat& actual, const glm::vec3& eulerDegrees, const char* what) {
  const glm::quat expected = EulerToRotation(eulerDegrees);
  EXPECT_NEAR(std::abs(glm::dot(actual, expected)), 1.0f, 1e-5f) << what;
}

// Gives each test its own engine, database and folder, with the racer's graph and template already
// on disk. Nothing is instantiated until a test asks for it, so a test can start capturing reports
// or prepare a parent first.
class AnimationStateMachineTest : public ::testing::Test {
 protected:
  AnimationStateMachineTest() {
    database.SetRoot(folder);
    Write("racer-graph.json", kRacerGraph);
    Write("racer.json", kRacerTemplate);
  }
  // The temporary stream closes at the end of the statement, so the text is on disk before a
  // following Load reads it.
  void Write(const std::string& name, const std::string& text) { std::ofstream(folder / name) << text; }

  SceneObject& Racer() { return Instantiate(database.Load<Template>("racer.json")); }
  // Dereferences what Find returns, so the path must lead to an existing child, as "Body/Arm"
  // does.
  static Transform& Child(SceneObject& racer, const char* path) { return *racer.GetTransform().Find(path); }
  // A frame of 0.1 s.
  void Frame() { engine.RunFrame(0.1); }

  // Declaration order matters: folder is taken from scratch, and both must exist before the
  // constructor body writes files. Destruction runs the other way, so the database and the engine
  // are gone before the scratch folder is.
  testsupport::ScratchFolder scratch{"jetstack-anim"};
  const std::filesystem::path folder = scratch.Path();
  Engine engine;
  // Starts with an empty root; the fixture's constructor sets the real one before anything is
  // loaded.
  AssetDatabase database{{}, Registry()};
};

TEST_F(AnimationStateMachineTest, StatesPoseTheChildrenAndReturnWhatTheyDoNotNameToRest) {
  SceneObject& racer = Racer();
  auto& machine = *racer.GetComponent<AnimationStateMachine>();
  Transform& body = Child(racer, "Body");
  SceneObject& flames = Child(racer, "Flames").GetSceneObject();
  // The machine is bound as soon as the racer is instantiated, before any frame has run.
  ASSERT_TRUE(machine.IsBound());
  EXPECT_EQ(machine.CurrentState(), "Idle") << "the default state, not the first";

  // 10 is above the 0.1 threshold of the Idle to Run transition.
  machine.SetFloat("Speed", 10);
  Frame();
  EXPECT_EQ(machine.CurrentState(), "Run");
  EXPECT_EQ(body.LocalPosition(), glm::vec3(0, 0.1f, 0)) << "no duration: posed at once";

  machine.SetBool("Fly", true);
  Frame();
  EXPECT_EQ(machine.CurrentState(), "Fly");
  EXPECT_TRUE(flames.ActiveSelf()) << "active flags switch at once";
  EXPECT_TRUE(machine.IsBlending());
  EXPECT_EQ(body.LocalPosition(), glm::vec3(0, 0.1f, 0)) << "the blend starts from where the pose was";
  Frame();
  Frame();  // 0.2 of the 0.5 s blend
  // The frame that took the transition left the blend at 0, so two more frames make 0.2 s, or 0.4
  // of the way. Body goes from 0.1 towards its rest height of 1: 0.1 + 0.9 * 0.4 = 0.46, which is
  // the same as 1 - 0.9 * 0.6.
  EXPECT_NEAR(body.LocalPosition().y, 1.0f + (0.1f - 1.0f) * 0.6f, 1e-5f) << "Fly leaves Body's position at rest";
  ExpectRotation(body.LocalRotation(), {16, 0, 0}, "40 of the way 0.4");
  // Three more frames would reach 0.5 s on paper; the fourth takes the blend to 0.6 s, so its end
  // does not hang on how the 0.1 s steps round.
  for (int i = 0; i < 4; ++i) Frame();
  EXPECT_FALSE(machine.IsBlending());
  EXPECT_EQ(body.LocalPosition(), glm::vec3(0, 1, 0));
  ExpectRotation(body.LocalRotation(), {40, 0, 0}, "the blend ends exactly on the pose");
  EXPECT_EQ(machine.CurrentState(), "Fly") << "an any-state transition on a bool does not re-enter its target";

  // Two transitions now hold: any state to Fall, and Fly to Run. The one to Fall stands earlier in
  // the graph's list, so Run is not visited.
  machine.SetBool("Fly", false);
  machine.SetBool("Fall", true);
  Frame();
  EXPECT_EQ(machine.CurrentState(), "Fall") << "the earlier transition in the list wins";
  EXPECT_FALSE(flames.ActiveSelf()) << "flames go back to rest outside Fly";
  ExpectRotation(body.LocalRotation(), {0, 0, 0}, "rest rotation");
  ExpectRotation(Child(racer, "Body/Arm").LocalRotation(), {0, 0, 90}, "Fall poses the arm");
  EXPECT_EQ(racer.GetTransform().LocalScale(), glm::vec3(1, 2, 1)) << "an empty path poses the object itself";

  // With Fall off and Speed at 0, the way back takes two frames: Fall leads to Run, and only from
  // Run does a Speed below 0.1 lead to Idle.
  machine.SetBool("Fall", false);
  machine.SetFloat("Speed", 0);
  Frame();
  EXPECT_EQ(machine.CurrentState(), "Run") << "one transition a frame";
  Frame();
  EXPECT_EQ(machine.CurrentState(), "Idle");
  ExpectRotation(Child(racer, "Body/Arm").LocalRotation(), {0, 0, -10}, "rest from the template");
  EXPECT_EQ(racer.GetTransform().LocalScale(), glm::vec3(1));
  EXPECT_EQ(body.LocalPosition(), glm::vec3(0, 1, 0));
}

TEST_F(AnimationStateMachineTest, TriggersStaySetUntilATransitionTakesThemAndReenterTheirState) {
  AnimationGraph graph;
  graph.SetName("graph");
  graph.parameters = {Parameter("Go", Type::Trigger), Parameter("Reset", Type::Trigger)};
  graph.states = {State("A"), State("B"), State("C")};
  // Only B names the child; in A and C it is at its rest height of 0, which gives the blends below
  // their starting point.
  graph.states[1].position.push_back({"Child", {0, 5, 0}});
  // From A, Reset fits two transitions to B. The one from "A" is listed first and has no duration,
  // so it wins there; from B or C only the "*" transition fits, and that one blends for 1 s.
  graph.transitions = {Move("B", "C", {When("Go")}),  // Go only leads on from B
                       Move("A", "B", {When("Reset")}), Move("*", "B", {When("Reset")}, 1.0f)};
  SceneObject& object = engine.CreateObject("object");
  Transform& child = engine.CreateObject("Child", &object.GetTransform()).GetTransform();
  auto& machine = object.AddComponent<AnimationStateMachine>();
  machine.SetGraph(Ref<AnimationGraph>(graph));
  ASSERT_EQ(machine.CurrentState(), "A");

  // Set long before it can be used: a trigger nobody takes must outlast the frames in between.
  machine.SetTrigger("Go");
  Frame();
  Frame();
  EXPECT_EQ(machine.CurrentState(), "A");
  EXPECT_TRUE(machine.IsTriggerSet("Go")) << "no transition from A tests it: it waits";

  machine.SetTrigger("Reset");
  Frame();
  EXPECT_EQ(machine.CurrentState(), "B");
  EXPECT_FALSE(machine.IsTriggerSet("Reset")) << "taken, so cleared";
  EXPECT_TRUE(machine.IsTriggerSet("Go"));
  // Go was already set when B was reached, but a frame takes a single transition, so C comes one
  // frame later.
  Frame();
  EXPECT_EQ(machine.CurrentState(), "C") << "the waiting trigger leads on once its state is reached";
  EXPECT_FALSE(machine.IsTriggerSet("Go"));

  // C leaves the child at 0, so after 0.1 s of the 1 s blend towards 5 its height is 0.5.
  machine.SetTrigger("Reset");
  Frame();
  EXPECT_EQ(machine.CurrentState(), "B");
  Frame();  // 0.1 s into B's 1 s blend
  EXPECT_NEAR(child.LocalPosition().y, 0.5f, 1e-5f);
  machine.SetTrigger("Reset");
  Frame();
  EXPECT_EQ(machine.CurrentState(), "B");
  EXPECT_FALSE(machine.IsTriggerSet("Reset")) << "a trigger re-enters the state it leads to";
  Frame();
  // In the frame that takes Reset, the old blend first advances to 0.2 s, which is a height of 5 *
  // 0.2 = 1. The new blend starts from there, and one more frame covers a tenth of the remaining
  // 4, giving 1.4.
  EXPECT_NEAR(child.LocalPosition().y, 1.0f + 0.1f * 4.0f, 1e-5f)
      << "the blend moved on to 1 in that frame, then started again from there";

  // B has a transition on Go, so without the reset this frame would move to C.
  machine.SetTrigger("Go");
  machine.ResetTrigger("Go");
  Frame();
  EXPECT_EQ(machine.CurrentState(), "B") << "a reset trigger leads nowhere";
}

TEST_F(AnimationStateMachineTest, TakesOneTransitionAFrameEvenWhenTheNextOneHoldsToo) {
  AnimationGraph graph;
  graph.states = {State("A"), State("B"), State("C")};
  // Both transitions hold all the time. A machine that went on until nothing more applied would
  // run from A to C in a single step.
  graph.transitions = {Move("A", "B", {}), Move("B", "C", {})};  // no conditions: taken at once
  auto& machine = engine.CreateObject("object").AddComponent<AnimationStateMachine>();
  machine.SetGraph(Ref<AnimationGraph>(graph));
  // Advance is called directly, with no engine frame around it, so each call is exactly one step.
  machine.Advance(0.1f);
  EXPECT_EQ(machine.CurrentState(), "B");
  machine.Advance(0.1f);
  EXPECT_EQ(machine.CurrentState(), "C");
}

// A value equal to the threshold meets neither Greater nor Less: 1 and -1 both stay in Mid, and
// only the values just beyond them leave it.
TEST_F(AnimationStateMachineTest, FloatConditionsAreStrict) {
  AnimationGraph graph;
  graph.parameters = {Parameter("Speed", Type::Float)};
  graph.states = {State("Mid"), State("Fast"), State("Slow")};
  graph.transitions = {Move("Mid", "Fast", {When("Speed", Mode::Greater, 1.0f)}),
                       Move("Mid", "Slow", {When("Speed", Mode::Less, -1.0f)})};
  struct Case {
    float speed;
    const char* state;
  };
  for (const Case& c : {Case{1.0f, "Mid"}, Case{1.0001f, "Fast"}, Case{-1.0f, "Mid"}, Case{-1.0001f, "Slow"}}) {
    // Each case gets a new object, because Fast and Slow have no transition out and the state of
    // one case would spoil the next.
    SceneObject& object = engine.CreateObject("object");
    auto& machine = object.AddComponent<AnimationStateMachine>();
    machine.SetGraph(Ref<AnimationGraph>(graph));
    machine.SetFloat("Speed", c.speed);
    machine.Advance(0.1f);
    EXPECT_EQ(machine.CurrentState(), c.state) << "speed " << c.speed;
  }
}

TEST_F(AnimationStateMachineTest, ParametersSetBeforeCreationSurviveIt) {
  SceneObject& holder = engine.CreateObject("holder");
  // Has to come before Instantiate: under an inactive parent the racer's creation waits until
  // SetActive(true), which leaves a gap in which SetBool must bind the graph by itself.
  holder.SetActive(false);
  Ref<Template> racerTemplate = database.Load<Template>("racer.json");
  SceneObject& racer = Instantiate(racerTemplate, &holder.GetTransform());
  auto& machine = *racer.GetComponent<AnimationStateMachine>();
  machine.SetBool("Fly", true);  // binds now: the object has not been created yet
  holder.SetActive(true);
  Frame();
  EXPECT_EQ(machine.CurrentState(), "Fly") << "creation does not bind again and lose the bool";
}

TEST_F(AnimationStateMachineTest, AMismatchedParameterIsReportedOnceAndChangesNothing) {
  SceneObject& racer = Racer();
  auto& machine = *racer.GetComponent<AnimationStateMachine>();
  testsupport::ReportCapture reports;
  // Each wrong call is made three times, yet only two lines are expected in all, one for each
  // distinct mistake. The correct SetFloat among them must still take effect and lead to Run.
  for (int i = 0; i < 3; ++i) {
    machine.SetBool("Flying", true);
    machine.SetTrigger("Speed");
    machine.SetFloat("Speed", 3);
    Frame();
  }
  // The type name is asked of the machine rather than written out, so the expected text follows
  // whatever name the engine gives it.
  const std::string owner = "Racer (" + machine.TypeName() + ")";
  ASSERT_EQ(reports.lines.size(), 2u);
  EXPECT_EQ(reports.lines[0], owner + ": AnimationStateMachine::SetBool(): " + owner +
                                  ": racer-graph.json has no bool parameter 'Flying'");
  EXPECT_EQ(reports.lines[1], owner + ": AnimationStateMachine::SetTrigger(): " + owner +
                                  ": 'Speed' is a float parameter of racer-graph.json, not a trigger");
  EXPECT_EQ(machine.CurrentState(), "Run") << "the good calls still work";
  EXPECT_EQ(machine.GetFloat("Speed"), 3.0f);
}

TEST_F(AnimationStateMachineTest, AGraphThatCannotBeBoundLeavesTheChildrenUntouched) {
  // B is the default state, and its Flames entry is valid while Body/Leg does not exist. If poses
  // were applied before all paths had been resolved, Flames would be switched on by the time the
  // fault was found.
  Write("bad-graph.json", R"({"type": "AnimationGraph", "states": [{"name": "A"},
    {"name": "B", "active": [{"object": "Flames", "value": true}], "position": [{"object": "Body/Leg", "value": [1, 1, 1]}]}],
    "defaultState": "B"})");
  Write("bad.json", R"({"type": "Template", "root": {"name": "Racer",
    "components": [{"type": "AnimationStateMachine", "graph": {"asset": "bad-graph.json"}}],
    "children": [{"name": "Body"}, {"name": "Flames", "active": false}]}})");
  // Capturing starts before Instantiate, because the failed bind is reported during that call.
  testsupport::ReportCapture reports;
  SceneObject& racer = Instantiate(database.Load<Template>("bad.json"));
  auto& machine = *racer.GetComponent<AnimationStateMachine>();
  const std::string owner = "Racer (" + machine.TypeName() + ")";
  ASSERT_EQ(reports.lines.size(), 1u);
  EXPECT_EQ(reports.lines[0], owner + ": AnimationStateMachine::Bind(): " + owner +
                                  ": bad-graph.json: states[1].position[0].object: no child 'Body/Leg' below Racer");
  EXPECT_FALSE(machine.IsBound());
  EXPECT_FALSE(Child(racer, "Flames").GetSceneObject().ActiveSelf()) << "B's pose was never applied";
  // Two identical calls and a frame add a single line to the one from the failed bind, so an
  // unbound machine does not flood the log.
  machine.SetBool("Fly", true);
  machine.SetBool("Fly", true);
  Frame();
  ASSERT_EQ(reports.lines.size(), 2u) << "one report for every call on the unbound machine";
  EXPECT_EQ(reports.lines[1], owner + ": AnimationStateMachine::SetBool(): " + owner +
                                  ": its graph bad-graph.json could not be bound; 'Fly' changes nothing");
}

TEST_F(AnimationStateMachineTest, PosedChildrenDestroyedLaterAreSkipped) {
  SceneObject& racer = Racer();
  auto& machine = *racer.GetComponent<AnimationStateMachine>();
  // The graph was bound while both children existed, and Fly poses both of them. The ten frames
  // below last 1 s, so the whole 0.5 s blend runs with its targets gone, and the state must still
  // change.
  engine.Destroy(Child(racer, "Flames").GetSceneObject());
  engine.Destroy(Child(racer, "Body").GetSceneObject());
  Frame();
  machine.SetBool("Fly", true);
  for (int i = 0; i < 10; ++i) Frame();
  EXPECT_EQ(machine.CurrentState(), "Fly");
}

TEST_F(AnimationStateMachineTest, SteppingSettingAndBlendingAllocateNothing) {
  SceneObject& racer = Racer();
  auto& machine = *racer.GetComponent<AnimationStateMachine>();
  // Mixes the parameters so that states change often: Speed cycles through 0 to 6, and Fall is on
  // for one frame in 50, while Fly is on too. Fly holds for 10 frames at a time, about 0.17 s, so
  // its 0.5 s blend is cut off midway and a new pose starts from an unfinished one.
  auto race = [&](int frames) {
    for (int i = 0; i < frames; ++i) {
      machine.SetFloat("Speed", static_cast<float>(i % 7));
      machine.SetBool("Fly", i % 20 < 10);
      machine.SetBool("Fall", i % 50 == 45);
      if (i % 30 == 0) machine.SetTrigger("Reset");
      // The engine's own frame is part of what is measured, not just the machine's step.
      engine.RunFrame(1.0 / 60.0);
    }
  };
  race(200);  // every state and transition once, so the engine's lists have grown
  // Counting begins only after the first run, so one-time growth is left out; the second run is
  // three times as long and must not allocate even once.
  testsupport::AllocationScope allocations;
  race(600);
  EXPECT_EQ(allocations.Count(), 0u);
}

// One row of the suite below. `name` becomes part of the test's name, so it may hold only letters,
// digits and underscores, and `problem` is the text after the prefix that the test puts in front.
struct BrokenGraph {
  const char* name;
  const char* json;  // members of the graph besides "type"
  const char* problem;
};

class BrokenGraphTest : public ::testing::TestWithParam<BrokenGraph> {};

TEST_P(BrokenGraphTest, NamesTheFieldAndTheProblem) {
  const testsupport::ScratchFolder scratch("jetstack-anim");
  const std::filesystem::path& folder = scratch.Path();
  // The row's members are pasted in after "type" and the closing brace is added here, so `json`
  // must be a bare list of members with neither outer braces nor a trailing comma.
  std::ofstream(folder / "graph.json") << R"({"type": "AnimationGraph", )" << GetParam().json << "}";
  {
    AssetDatabase database(folder, Registry());
    // Loading a faulty graph succeeds; its faults show up in the list from Problems, and as an
    // AssetError when Check is called.
    const std::vector<std::string> problems = database.Load<AnimationGraph>("graph.json")->Problems();
    // Exactly one problem is allowed, so a row must break a single rule and one mistake must not
    // set off further reports. The test for an empty list keeps the failure message from indexing
    // into nothing.
    ASSERT_EQ(problems.size(), 1u) << (problems.empty() ? "" : problems[0]);
    EXPECT_EQ(problems[0], std::string("AnimationGraph::Check(): graph.json: ") + GetParam().problem);
    EXPECT_THROW(database.Load<AnimationGraph>("graph.json")->Check(), AssetError);
  }
}

// Each row is valid apart from one fault, and its text gives the path to the faulty field with
// indices counted from 0, as in states[1].name for the second state. A parameter without a type is
// read as a bool, which GreaterOnABool relies on. The lambda at the end names each test after its
// row.
INSTANTIATE_TEST_SUITE_P(
    AnimationGraph, BrokenGraphTest,
    ::testing::Values(
        BrokenGraph{"NoStates", R"("states": [])", "states: a graph needs at least one state"},
        BrokenGraph{"RepeatedState", R"("states": [{"name": "A"}, {"name": "A"}])",
                    "states[1].name: 'A' is already states[0]"},
        BrokenGraph{"AnyStateName", R"("states": [{"name": "*"}])",
                    "states[0].name: '*' stands for any state in transitions"},
        BrokenGraph{"RepeatedParameter",
                    R"("states": [{"name": "A"}], "parameters": [{"name": "P"}, {"name": "P", "type": "Float"}])",
                    "parameters[1].name: 'P' is already parameters[0]"},
        BrokenGraph{"UnknownDefault", R"("states": [{"name": "A"}], "defaultState": "B")",
                    "defaultState: no state 'B'"},
        BrokenGraph{"NoFrom", R"("states": [{"name": "A"}], "transitions": [{"to": "A"}])",
                    "transitions[0].from: empty; name a state, or \"*\" for any state"},
        BrokenGraph{"UnknownTo", R"("states": [{"name": "A"}], "transitions": [{"from": "A", "to": "Flyy"}])",
                    "transitions[0].to: no state 'Flyy'"},
        BrokenGraph{"NegativeDuration",
                    R"("states": [{"name": "A"}], "transitions": [{"from": "*", "to": "A", "duration": -1}])",
                    "transitions[0].duration: -1 is not a time >= 0"},
        BrokenGraph{"UnknownParameter",
                    R"("states": [{"name": "A"}], "transitions": [{"from": "*", "to": "A",
                       "conditions": [{"parameter": "Fly"}]}])",
                    "transitions[0].conditions[0].parameter: no parameter 'Fly'"},
        BrokenGraph{"GreaterOnABool",
                    R"("states": [{"name": "A"}], "parameters": [{"name": "Fly"}], "transitions": [{"from": "*",
                       "to": "A", "conditions": [{"parameter": "Fly", "mode": "Greater"}]}])",
                    "transitions[0].conditions[0].mode: Greater does not test the bool parameter 'Fly'"},
        BrokenGraph{"FalseOnATrigger",
                    R"("states": [{"name": "A"}], "parameters": [{"name": "Go", "type": "Trigger"}],
                       "transitions": [{"from": "*", "to": "A", "conditions": [{"parameter": "Go", "mode": "False"}]}])",
                    "transitions[0].conditions[0].mode: False does not test the trigger parameter 'Go'"},
        BrokenGraph{"PosedTwice",
                    R"("states": [{"name": "A", "scale": [{"object": "B", "value": [1, 1, 1]},
                                                           {"object": "B", "value": [2, 2, 2]}]}])",
                    "states[0].scale[1].object: 'B' is already posed by states[0].scale[0]"},
        BrokenGraph{"SwitchesItself", R"("states": [{"name": "A", "active": [{"object": "", "value": false}]}])",
                    "states[0].active[0].object: a state cannot switch the animated object itself on or off; name a "
                    "child"}),
    [](const ::testing::TestParamInfo<BrokenGraph>& info) { return info.param.name; });

}  // namespace
}  // namespace engine
