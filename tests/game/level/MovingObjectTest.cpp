/*
 * Checks the motion of a level obstacle along a line or round a circle, with its pauses, turning,
 * animator feeds and designer data. Make builds a mover in an empty scene, Start runs the frame in
 * which its motion begins, and RunTo steps the engine to a time after that, where position and
 * heading are compared with values worked out by hand. Start must come before RunTo, because it
 * sets the zero of the test's clock. Frames of a power of two are exact in binary, which lets
 * several tests compare positions for equality.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "engine/anim/AnimationGraph.h"
#include "engine/anim/AnimationStateMachine.h"
#include "engine/anim/RegisterAnimTypes.h"
#include "engine/anim/TweenRunner.h"
#include "engine/anim/TweenSequence.h"
#include "engine/core/Engine.h"
#include "engine/data/AssetDatabase.h"
#include "engine/data/AssetError.h"
#include "engine/data/FieldProblems.h"
#include "engine/data/Instantiate.h"
#include "engine/data/Template.h"
#include "engine/data/TypeInfo.h"
#include "engine/data/TypeRegistry.h"
#include "game/helpers/SingletonHelper.h"
#include "game/level/MovingObject.h"
#include "game/level/RegisterLevelTypes.h"
#include "tests/support/ScratchFolder.h"

namespace game {
namespace {

using engine::Engine;
using engine::SceneObject;

// Frames of 1/64 s: every time below is a whole number of them.
constexpr double kFrame = 1.0 / 64.0;
constexpr float kPi = 3.14159265f;

// One graph shared by the movers, filled on the first call; the state added last makes the check
// for an empty list skip the filling afterwards.
engine::AnimationGraph& MoverGraph() {
  static engine::AnimationGraph graph;
  if (graph.states.empty()) {
    engine::AnimationParameter trigger;
    trigger.name = "Go";
    trigger.type = engine::AnimationParameter::Type::Trigger;
    engine::AnimationParameter speed;
    speed.name = "Speed";
    speed.type = engine::AnimationParameter::Type::Float;
    graph.parameters = {trigger, speed};
    graph.states.emplace_back().name = "Move";
  }
  return graph;
}

class MovingObjectTest : public ::testing::Test {
 protected:
  MovingObjectTest() {
    SceneHelpers::SingletonHelper::RegisterHook();
    engine.LoadScene("obstacles", [](Engine&) {});
  }

  // A mover at `position`, its fields set before its creation step as designer data would.
  MovingObject& Make(const std::function<void(MovingObject&)>& configure, const glm::vec3& position = {0, 0, 0}) {
    // Holds back the creation step until the scope closes on return, so the configured fields, the
    // animator and its graph are in place when the mover first reads them.
    Engine::BuildScope scope(engine);
    SceneObject& object = engine.CreateObject("obstacle");
    object.GetTransform().SetPosition(position);
    auto& mover = object.AddComponent<MovingObject>();
    configure(mover);
    mover.animator = object.AddComponent<engine::AnimationStateMachine>();
    mover.animator->SetGraph(MoverGraph());
    return mover;
  }
  // Runs the first frame, in which the motion starts; the times below count from it.
  void Start() {
    engine.RunFrame(kFrame);
    // Taken after the frame, so time 0 is the moment the motion starts. Tests that make several
    // movers in turn call Start for each and reset it.
    start = engine.Time();
  }
  // Runs frames until `seconds` after the start.
  void RunTo(double seconds) {
    while (engine.Time() - start < seconds - kFrame / 2) engine.RunFrame(kFrame);
  }
  static glm::vec3 Position(const MovingObject& mover) { return mover.GetTransform().Position(); }
  static glm::vec3 Forward(const MovingObject& mover) { return mover.GetTransform().Forward(); }

  Engine engine;
  // RunTo stops within half a frame of this plus the wanted time. The half frame keeps a rounding
  // error in the sum from costing an extra frame.
  double start = 0;
};

TEST_F(MovingObjectTest, LinearDefaultsShuttleOneUnitAlongXEachSecondWithQuadraticInOut) {
  MovingObject& mover = Make([](MovingObject&) {}, {3, 1, 2});
  Start();
  struct Moment {
    double time;
    float x;  // offset from the start
  };
  // Quadratic in-out covers 2 * t * t of the way in its first half: at 0.25 s that is 0.125. At
  // 2.75 s the third leg is three quarters through, 1 - 2 * 0.25 * 0.25 = 0.875.
  const Moment moments[] = {{0.25, 0.125f}, {0.5, 0.5f}, {1.0, 1.0f}, {1.5, 0.5f}, {2.0, 0.0f}, {2.75, 0.875f}};
  for (const Moment& moment : moments) {
    RunTo(moment.time);
    EXPECT_NEAR(Position(mover).x - 3.0f, moment.x, 1e-5f) << "at " << moment.time << " s";
  }
  RunTo(3.0);
  EXPECT_EQ(Position(mover), glm::vec3(4, 1, 2)) << "exactly at the far end";
  EXPECT_EQ(mover.RotationTween(), nullptr) << "no turning, no turning loop";
  EXPECT_EQ(mover.Tween()->Steps().size(), 2u) << "no pause, no idle steps";
}

// The times here: wait 0.25 s, move until 2.25, pause until 2.75, move back until 4.75. The first
// wait is half of `waitDuration`, while the pause at the far end is the whole of it.
TEST_F(MovingObjectTest, ALinearMoverStartsHalfAPauseLateAndReachesItsFarEndAfterOneMovePlusHalfAPause) {
  MovingObject& mover = Make([](MovingObject& m) {
    m.movement = {0, 0, 4};
    m.waitDuration = 0.5f;
    m.movementDuration = 2.0f;
  });
  Start();
  RunTo(0.25);
  EXPECT_EQ(Position(mover), glm::vec3(0, 0, 0)) << "still waiting half the pause";
  RunTo(0.25 + kFrame);
  EXPECT_GT(Position(mover).z, 0.0f) << "moving from then on";
  RunTo(2.25 - kFrame);
  EXPECT_LT(Position(mover).z, 4.0f);
  RunTo(2.25);
  EXPECT_EQ(Position(mover), glm::vec3(0, 0, 4)) << "one move plus half a pause";
  RunTo(2.75);
  EXPECT_EQ(Position(mover), glm::vec3(0, 0, 4)) << "the whole pause at the end";
  RunTo(4.75);
  EXPECT_EQ(Position(mover), glm::vec3(0, 0, 0)) << "back at the start";
}

// Heading of the forward axis about world up, degrees from +z towards +x.
float Heading(const glm::vec3& forward) { return std::atan2(forward.x, forward.z) * 180.0f / kPi; }

// With a pause of 2 s the first wait is 1 s, the move runs from 1 to 2 and the pause from 2 to 4,
// all of which the turn takes.
TEST_F(MovingObjectTest, APauseAtLeastAsLongAsATurnHoldsTheWholeTurn) {
  MovingObject& mover = Make([](MovingObject& m) {
    m.waitDuration = 2.0f;
    m.faceMovementDirection = true;
  });
  Start();
  EXPECT_NEAR(Heading(Forward(mover)), 90.0f, 1e-4f) << "faces the far end at once";
  RunTo(1.0);
  EXPECT_EQ(Position(mover).x, 0.0f) << "the first move starts after a second";
  RunTo(2.0);
  EXPECT_EQ(Position(mover).x, 1.0f);
  EXPECT_NEAR(Heading(Forward(mover)), 90.0f, 1e-4f) << "the turn starts with the pause";
  RunTo(3.0);
  // Half way round the forward axis lies along z, whichever way the turn goes, so x is checked and
  // not the heading.
  EXPECT_NEAR(Forward(mover).x, 0.0f, 1e-5f) << "half way through the 2 s turn";
  RunTo(4.0);
  EXPECT_NEAR(Heading(Forward(mover)), -90.0f, 1e-3f) << "faces the start as it leaves";
  EXPECT_EQ(Position(mover).x, 1.0f);
  // The turn has happened without a separate turning loop, which the short pause in the next test
  // does need.
  EXPECT_EQ(mover.RotationTween(), nullptr);
}

TEST_F(MovingObjectTest, APauseShorterThanATurnSplitsTheTurnsAcrossItsMiddle) {
  MovingObject& mover = Make([](MovingObject& m) {
    m.waitDuration = 0.25f;
    m.faceMovementDirection = true;
  });
  Start();
  // The move starts at 0.125 and arrives at 1.125; the 0.5 s turn is centred on the pause's middle, 1.25.
  RunTo(1.0);
  EXPECT_NEAR(Heading(Forward(mover)), 90.0f, 1e-4f) << "not turning yet, 0.125 s before arriving";
  ASSERT_NE(mover.RotationTween(), nullptr);
  RunTo(1.0 + kFrame);
  EXPECT_LT(Heading(Forward(mover)), 90.0f - 1e-3f) << "turning while still arriving";
  EXPECT_LT(Position(mover).x, 1.0f);
  RunTo(1.25);
  EXPECT_EQ(Position(mover).x, 1.0f);
  EXPECT_NEAR(Forward(mover).x, 0.0f, 1e-5f) << "half turned in the middle of the pause";
  // The pause ended at 1.375, so for the last 0.125 s it has been turning and moving back
  // together.
  RunTo(1.5);
  EXPECT_NEAR(Heading(Forward(mover)), -90.0f, 1e-3f) << "turned, already leaving";
  EXPECT_LT(Position(mover).x, 1.0f);
  // Thereafter each turn runs in the same place of the cycle: the turn back to +x centres on 2.5.
  RunTo(2.5);
  // The way back runs from 1.375 to 2.375 and its pause to 2.625; the turn around 2.5 takes from
  // 2.25 to 2.75.
  EXPECT_NEAR(Forward(mover).x, 0.0f, 1e-5f);
  RunTo(2.75);
  EXPECT_NEAR(Heading(Forward(mover)), 90.0f, 1e-3f);
}

// The turn is cut from the usual 0.5 s to the 0.125 s of the move, so one turn has ended when the
// next begins and the first of the loop's four steps has no length.
TEST_F(MovingObjectTest, AShortMoveWithoutPauseTurnsForTheMoveDuration) {
  MovingObject& mover = Make([](MovingObject& m) {
    m.movementDuration = 0.125f;
    m.faceMovementDirection = true;
  });
  Start();
  RunTo(0.125);
  ASSERT_NE(mover.RotationTween(), nullptr);
  const auto& steps = mover.RotationTween()->Steps();
  ASSERT_EQ(steps.size(), 4u);
  EXPECT_EQ(steps[0].Duration(), 0.0f);
  EXPECT_EQ(steps[1].Duration(), 0.125f);
}

TEST_F(MovingObjectTest, SwitchedOffALinearMoverKeepsItsPlaceAndGoesOnFromIt) {
  MovingObject& mover = Make([](MovingObject& m) { m.ease = engine::Ease::Linear; });
  Start();
  RunTo(0.25);
  mover.StopMovement();
  EXPECT_FALSE(mover.Enabled());
  RunTo(5.0);
  EXPECT_NEAR(Position(mover).x, 0.25f, 1e-6f);
  mover.SetEnabled(true);
  RunTo(5.5);
  EXPECT_NEAR(Position(mover).x, 0.75f, 1e-6f);
}

// The first wait is half a second, and the mover is stopped at 0. The loop is still created when
// the wait runs out, but paused. Switched on at 2.0, it moves at once and arrives at 3.0.
TEST_F(MovingObjectTest, ALinearMoverSwitchedOffBeforeItsLoopExistsStaysStillUntilSwitchedOn) {
  MovingObject& mover = Make([](MovingObject& m) { m.waitDuration = 1.0f; });
  Start();
  mover.StopMovement();
  RunTo(2.0);
  ASSERT_NE(mover.Tween(), nullptr);
  EXPECT_FALSE(mover.Tween()->IsPlaying());
  EXPECT_EQ(Position(mover).x, 0.0f);
  mover.SetEnabled(true);
  RunTo(3.0);
  EXPECT_EQ(Position(mover).x, 1.0f);
}

struct CircleCase {
  const char* name;
  bool rotateToLeft;
  double time;
  glm::vec3 position;
};

// The circle has its centre at (0, 0, -1) and radius 1, and the mover starts at 90 degrees on it.
// Going left the angle grows: a quarter turn gives 180 degrees, so x is cos = -1 and z is sin - 1
// = -1. Three quarters to the right end at the same point.
const CircleCase kCircleCases[] = {
    {"start", true, 0.0, {0, 0, 0}},
    {"left, a quarter", true, 0.25, {-1, 0, -1}},
    {"left, a half", true, 0.5, {0, 0, -2}},
    {"right, a quarter", false, 0.25, {1, 0, -1}},
    {"right, three quarters", false, 0.75, {-1, 0, -1}},
};

TEST_F(MovingObjectTest, CircularDefaultsGoRoundOncePerSecondFacingAlongTheTravel) {
  for (const CircleCase& c : kCircleCases) {
    SCOPED_TRACE(c.name);
    MovingObject& mover = Make([&c](MovingObject& m) {
      m.movementType = MovingObject::MovementType::Circular;
      m.rotateToLeft = c.rotateToLeft;
      m.faceMovementDirection = true;
    });
    Start();
    EXPECT_NEAR(mover.CircleCenter().z, -1.0f, 1e-6f);
    RunTo(c.time);
    EXPECT_NEAR(glm::distance(Position(mover), c.position), 0.0f, 1e-5f);
    const glm::vec3 before = Position(mover);
    engine.RunFrame(kFrame);
    const glm::vec3 travel = glm::normalize(Position(mover) - before);
    // The chord of 1/64 turn is off the tangent at its end by half its arc, 2.8 degrees.
    EXPECT_GT(glm::dot(Forward(mover), travel), 0.998f) << "the forward axis points along the travel";
    engine.DestroyImmediate(mover.GetSceneObject());
  }
}

// Unlike a linear mover, a circular one takes its angle from the time that has passed, including
// time spent switched off, so it jumps to where it would have been.
TEST_F(MovingObjectTest, ACircularMoverSwitchedOffForAQuarterPeriodComesBackAQuarterTurnOn) {
  MovingObject& mover = Make([](MovingObject& m) { m.movementType = MovingObject::MovementType::Circular; });
  Start();
  EXPECT_NEAR(mover.CurrentAngle(), kPi / 2, 1e-6f);
  RunTo(0.5);
  EXPECT_NEAR(glm::distance(Position(mover), glm::vec3(0, 0, -2)), 0.0f, 1e-5f);
  mover.StopMovement();
  RunTo(0.75);
  EXPECT_NEAR(glm::distance(Position(mover), glm::vec3(0, 0, -2)), 0.0f, 1e-5f) << "still while off";
  mover.SetEnabled(true);
  engine.RunFrame(kFrame);
  // Where it would be at 0.75 s plus this frame, had it never stopped: a quarter turn past (1, 0, -1).
  const float angle = kPi / 2 + 2 * kPi * static_cast<float>(0.75 + kFrame);
  EXPECT_NEAR(glm::distance(Position(mover), glm::vec3(std::cos(angle), 0, std::sin(angle) - 1)), 0.0f, 1e-5f);
}

TEST_F(MovingObjectTest, TheTriggerFiresOnceAndTheSpeedIsFedOnlyWhenNamed) {
  struct Case {
    const char* name;
    MovingObject::MovementType type;
    const char* speedVariable;
    float speed;  // the parameter after half a second
  };
  // The circular speed is the length of the circle per second: 2 * pi for radius 1, times the
  // multiplier 2. A blank name counts as none, so Speed stays at 0.
  const Case cases[] = {
      {"linear, no speed name", MovingObject::MovementType::Linear, "", 0.0f},
      {"linear, blank speed name", MovingObject::MovementType::Linear, "  ", 0.0f},
      {"linear, speed", MovingObject::MovementType::Linear, "Speed", 2.0f},  // 1 unit/s times 2
      {"circular, no speed name", MovingObject::MovementType::Circular, "", 0.0f},
      {"circular, speed", MovingObject::MovementType::Circular, "Speed", 2.0f * 6.2831855f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MovingObject& mover = Make([&c](MovingObject& m) {
      m.movementType = c.type;
      m.ease = engine::Ease::Linear;
      m.animationMovementTrigger = "Go";
      m.animationMovementSpeedVariable = c.speedVariable;
      m.animationMovementSpeedMultiplier = 2.0f;
    });
    Start();
    EXPECT_TRUE(mover.animator->IsTriggerSet("Go"));
    // Cleared by hand, so that a second firing within the next half second would be seen.
    mover.animator->ResetTrigger("Go");
    RunTo(0.5);
    EXPECT_FALSE(mover.animator->IsTriggerSet("Go")) << "fired once";
    EXPECT_NEAR(mover.animator->GetFloat("Speed"), c.speed, 1e-3f);
    engine.DestroyImmediate(mover.GetSceneObject());
  }
}

// Covers zero as well as a negative value: the mover turns itself off, creates no loop and stays
// at its place.
TEST_F(MovingObjectTest, ANonPositiveDurationLeavesItStillAndOff) {
  for (const float duration : {0.0f, -1.0f}) {
    MovingObject& mover = Make([duration](MovingObject& m) { m.movementDuration = duration; });
    Start();
    RunTo(1.0);
    EXPECT_FALSE(mover.Enabled());
    mover.SetEnabled(true);
    EXPECT_FALSE(mover.Enabled()) << "switching it on switches it off again";
    EXPECT_EQ(Position(mover), glm::vec3(0, 0, 0));
    EXPECT_EQ(mover.Tween(), nullptr);
    engine.DestroyImmediate(mover.GetSceneObject());
  }
}

TEST_F(MovingObjectTest, DestroyingItDuringItsWaitsOrItsLoopsEndsEverything) {
  // The first wait lasts 0.125 s, so 0.0625 falls inside it, 0.3 inside the first move and 2.0
  // inside the way back, after the first turn. As 0.3 is not a whole number of frames, RunTo stops
  // at frame 19, 0.296875 s.
  for (const double at : {0.0625, 0.3, 2.0}) {
    SCOPED_TRACE(at);
    MovingObject& mover = Make([](MovingObject& m) {
      m.waitDuration = 0.25f;
      m.faceMovementDirection = true;
    });
    Start();
    RunTo(at);
    engine.Destroy(mover.GetSceneObject());
    // Another second gives a wait that outlived the object the time to start a tween, which the
    // count would then show.
    RunTo(at + 1.0);
    EXPECT_EQ(engine.GetSystem<engine::TweenRunner>().ActiveCount(), 0u);
  }
}

TEST_F(MovingObjectTest, DesignerDataNamesTheMotionAndTheEasing) {
  const testsupport::ScratchFolder scratch("jetstack-movers");
  const std::filesystem::path& folder = scratch.Path();
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // database reads it.
  std::ofstream(folder / "good.json") << R"({"type": "Template", "root": {"name": "Saw", "components": [
    {"type": "AnimationStateMachine"},
    {"type": "MovingObject", "movementType": "Circular", "movementDuration": 4, "ease": "OutBounce",
     "circleCenterOffset": [2, 0, 0], "rotateToLeft": false, "animator": {"ref": "saw", "component":
     "AnimationStateMachine"}, "animationMovementTrigger": "Spin"}], "id": "saw"}})";
  std::ofstream(folder / "easing.json") << R"({"type": "Template", "root": {"name": "Saw", "components": [
    {"type": "MovingObject", "ease": "Bouncy"}]}})";
  std::ofstream(folder / "tilted.json") << R"({"type": "Template", "root": {"name": "Saw", "components": [
    {"type": "MovingObject", "circleCenterOffset": [0, 1, -1]}]}})";
  engine::TypeRegistry registry;
  engine::RegisterDataTypes(registry);
  engine::RegisterAnimTypes(registry);
  RegisterLevelTypes(registry);
  engine::AssetDatabase database(folder, registry);
  SceneObject& saw = engine::Instantiate(database.Load<engine::Template>("good.json"));
  const auto& mover = *saw.GetComponent<MovingObject>();
  EXPECT_EQ(mover.movementType, MovingObject::MovementType::Circular);
  EXPECT_EQ(mover.ease, engine::Ease::OutBounce);
  EXPECT_FALSE(mover.rotateToLeft);
  // The `ref` to the id saw resolves to the component on the copied object itself.
  EXPECT_EQ(mover.animator.Get(), saw.GetComponent<engine::AnimationStateMachine>());
  for (const char* bad : {"easing.json", "tilted.json"}) {
    SCOPED_TRACE(bad);
    try {
      database.Load<engine::Template>(bad);
      ADD_FAILURE() << "loaded";
    } catch (const engine::AssetError& error) {
      const std::string what = error.what();
      EXPECT_NE(what.find(bad), std::string::npos) << what;
      EXPECT_NE(what.find(std::string(bad) == "easing.json" ? "ease" : "circleCenterOffset"), std::string::npos)
          << what;
    }
  }
}

// Runs the value check on a bare object, without loading a file. The y of 0.5 would tilt the
// circle out of the horizontal plane, so it is the one problem reported.
TEST_F(MovingObjectTest, DesignerDataKeepsTheCircleHorizontal) {
  MovingObject mover;
  mover.circleCenterOffset = {0, 0.5f, -1};
  engine::FieldProblems problems;
  MovingObject::StaticType().CheckValues(mover, problems);
  ASSERT_EQ(problems.List().size(), 1u);
  EXPECT_EQ(problems.List()[0].field, "circleCenterOffset");
}

}  // namespace
}  // namespace game
