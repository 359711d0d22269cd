#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/anim/RegisterAnimTypes.h"
#include "engine/core/Engine.h"
#include "engine/core/MathUtils.h"
#include "engine/data/AssetDatabase.h"
#include "engine/data/AssetError.h"
#include "engine/data/Instantiate.h"
#include "engine/data/TypeRegistry.h"
#include "engine/physics/RegisterPhysicsTypes.h"
#include "game/level/Goal.h"
#include "game/level/RegisterLevelTypes.h"
#include "game/racers/Character.h"
#include "game/racers/RegisterRacerTypes.h"
#include "tests/engine/data/DataTestTypes.h"
#include "tests/game/racers/RacerScene.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/ReportCapture.h"
#include "tests/support/ScratchFolder.h"

namespace game {
namespace {

using engine::SceneObject;
using racertest::AddGround;
using racertest::AddRacer;

// A racer whose steps a test can also run by hand, between the engine's.
class TestRacer : public Character {
 public:
  void Step() { OnPhysicsStep(); }
  void Touch(engine::Collider& other) { OnTriggerContact(other); }
};

float Heading(const engine::Rigidbody& body) { return engine::RotationToHeading(body.Rotation()); }

class CharacterTest : public testing::Test {
 protected:
  void Steps(int n) {
    for (int i = 0; i < n; ++i) engine.RunFrame(racertest::kStep);
  }
  static engine::Rigidbody& Body(Character& racer) { return *racer.GetComponent<engine::Rigidbody>(); }
  static Jetpack& Pack(Character& racer) { return *racer.GetComponent<Jetpack>(); }
  static engine::AnimationStateMachine& Animation(Character& racer) {
    return *racer.GetComponent<engine::AnimationStateMachine>();
  }
  // Fuel for `units` seconds, taken as a contact takes it.
  void Give(Character& racer, int units) {
    for (int i = 0; i < units; ++i) {
      Fuel& fuel = racertest::AddPickup(engine, "Can", racer.GetTransform().Position());
      fuel.SetPickedUp();
      Pack(racer).AddFuel(fuel);
    }
  }
  static bool FlamesOn(Character& racer) {
    bool on = true;
    for (const auto& flame : Pack(racer).particles) on = on && flame->IsPlaying();
    return on;
  }

  engine::Engine engine;
  racertest::RecordingGameplayManager& manager = racertest::AddManager(engine);
};

struct TurnCase {
  float wanted;
  float afterOne;  // heading after one step of 0.02 s at 180 deg/s: at most 3.6 degrees on
  bool done;       // the turn ended in that step
  float afterTwo;  // heading after a second step, for a turn still going
};

TEST_F(CharacterTest, TurnsAtMostOneStepsWorthTheShorterWayAndSnapsInclusively) {
  AddGround(engine, -5, 5);
  auto& racer = AddRacer<Character>(engine, "Racer", {0, 0, 0});
  engine::Rigidbody& body = Body(racer);
  const TurnCase cases[] = {
      {3.6f, 3.6f, true, 0},        // a remaining difference of exactly dt × rotationSpeed ends the turn in that step
      {-3.6f, 356.4f, true, 0},     // the same the other way round
      {362.0f, 2.0f, true, 0},      // wanted headings need not lie in [0, 360)
      {720.0f, 0.0f, true, 0},      // no turn at all
      {3.61f, 3.6f, false, 3.61f},  // a little more takes a second step
      {180.0f, 3.6f, false, 7.2f},  // half a turn goes the positive way
      {190.0f, 356.4f, false, 352.8f},  // otherwise the shorter way
  };
  for (const TurnCase& turn : cases) {
    SCOPED_TRACE(turn.wanted);
    racer.ResetState({0, 0, 0}, 0.0f);
    racer.RotateTo(turn.wanted);
    Steps(1);
    EXPECT_NEAR(engine::DeltaAngle(turn.afterOne, Heading(body)), 0.0f, 1e-4f);
    if (turn.done) {
      // Nothing is pending any more: a heading set from outside stays.
      body.SetRotation(engine::HeadingToRotation(50));
      Steps(1);
      EXPECT_NEAR(Heading(body), 50.0f, 1e-4f);
    } else {
      Steps(1);
      EXPECT_NEAR(engine::DeltaAngle(turn.afterTwo, Heading(body)), 0.0f, 1e-4f);
    }
  }
  // A direction asks for its heading.
  racer.ResetState({0, 0, 0}, 0.0f);
  racer.RotateTo(glm::vec3(0.01f, 3, 1));
  Steps(1);
  EXPECT_NEAR(Heading(body), 0.573f, 1e-3f);
}

TEST(CharacterMathTest, HeadingsOfDirectionsAndFallTimes) {
  struct {
    glm::vec3 direction;
    float heading;
  } const headings[] = {{{1, 0, 0}, 90}, {{-1, 0, 0}, 270}, {{0, 5, 0}, 0}, {{0, 0, -2}, 180}, {{1, 7, 1}, 45}};
  for (const auto& each : headings) {
    EXPECT_NEAR(Character::AngleFromDirection(each.direction), each.heading, 1e-4f)
        << each.direction.x << " " << each.direction.y << " " << each.direction.z;
  }
  EXPECT_NEAR(Character::HitTime(-5, 0, -9.81f), 1.0096f, 1e-4f);
  EXPECT_NEAR(Character::HitTime(-5, -10, -9.81f), 0.4154f, 1e-4f);
  EXPECT_EQ(Character::HitTime(0, 0, -9.81f), 0.0f);
  EXPECT_TRUE(std::isnan(Character::HitTime(1, 0, -9.81f))) << "never rises to a height above";
}

TEST_F(CharacterTest, WithFuelItFliesAtFlyHeightOverAGapThenFallsAndLosesWhenTheTankIsEmpty) {
  AddGround(engine, -5, 10);
  racertest::AddPickup(engine, "Fuel1", {0, 1, 3});
  racertest::AddPickup(engine, "Fuel2", {0, 1, 5});
  auto& racer = AddRacer<Character>(engine, "Racer", {0, 0, 0});
  engine::Rigidbody& body = Body(racer);
  racer.OnGameStart();

  // Runs at runSpeed and takes both pickups on the way.
  Steps(1);
  EXPECT_EQ(racer.CurrentSpeed(), 10.0f);
  while (body.Position().z < 9.9f) {
    Steps(1);
    ASSERT_FALSE(racer.IsFlying());
    ASSERT_FALSE(racer.IsFalling());
  }
  EXPECT_EQ(Pack(racer).FuelCans().size(), 2u);
  EXPECT_EQ(Pack(racer).FuelDuration(), 2.0f);
  EXPECT_NEAR(racer.LastGroundHeight(), 0.0f, 1e-4f);

  // Over the gap: flies, climbing to 1 above the last ground, faster by 0.2 each step up to 15, 0.02 s of fuel a
  // step.
  int flying = 0;
  float speed = racer.CurrentSpeed();
  while (!racer.IsFalling()) {
    const float fuel = Pack(racer).FuelDuration();
    Steps(1);
    if (!racer.IsFlying()) continue;  // still over the edge
    ++flying;
    ASSERT_FALSE(body.UseGravity());
    ASSERT_TRUE(FlamesOn(racer));
    ASSERT_TRUE(Animation(racer).GetBool("Fly"));
    ASSERT_NEAR(Pack(racer).FuelDuration(), std::max(fuel - 0.02f, 0.0f), 1e-5f);
    ASSERT_NEAR(racer.CurrentSpeed(), flying == 1 ? 10.0f : std::min(speed + 0.2f, 15.0f), 1e-4f);
    speed = racer.CurrentSpeed();
    if (flying > 8) {
      ASSERT_NEAR(body.Position().y, 1.0f, 1e-3f) << "step " << flying;
    }
    ASSERT_LT(flying, 200);
  }
  EXPECT_GE(flying, 99);
  EXPECT_LE(flying, 101);
  EXPECT_EQ(racer.CurrentSpeed(), 15.0f);

  // The tank is empty: it falls, the flames go out, and it slows down by 0.2 a step, not below runSpeed.
  EXPECT_EQ(Pack(racer).FuelDuration(), 0.0f);
  EXPECT_TRUE(Pack(racer).FuelCans().empty());
  EXPECT_TRUE(body.UseGravity());
  EXPECT_FALSE(FlamesOn(racer));
  EXPECT_FALSE(Animation(racer).GetBool("Fly"));
  EXPECT_TRUE(Animation(racer).GetBool("Fall"));
  EXPECT_EQ(racer.CurrentSpeed(), 15.0f) << "the speed follows the state of the step before";
  Steps(1);
  EXPECT_NEAR(racer.CurrentSpeed(), 14.8f, 1e-4f);
  while (racer.moving) {
    const float y = body.Position().y;
    Steps(1);
    ASSERT_TRUE(racer.IsFalling());
    ASSERT_GE(racer.CurrentSpeed(), 10.0f);
    if (racer.moving) {
      ASSERT_TRUE(manager.reports.empty()) << "lost at " << y;
    }
    ASSERT_LT(body.Position().y, y + 1e-4f);
  }
  EXPECT_EQ(manager.reports, std::vector<std::string>{"death Racer"});
  Steps(20);
  EXPECT_EQ(manager.reports.size(), 1u) << "reported once";
  EXPECT_EQ(racer.CurrentSpeed(), 0.0f);
}

TEST_F(CharacterTest, AnEmptyTankFallsAndLosesOnlyStrictlyBelowTheLosingHeight) {
  // No ground anywhere: the last ground height is where the racer stood before its first frame.
  auto& racer = AddRacer<Character>(engine, "Racer", {0, 0, 0});
  engine::Rigidbody& body = Body(racer);
  Steps(1);
  ASSERT_EQ(racer.LastGroundHeight(), 0.0f);
  racer.OnGameStart();
  struct {
    float y;
    bool lost;
  } const heights[] = {{-9.5f, false}, {-10.0f, false}, {-10.001f, true}};
  for (const auto& at : heights) {
    SCOPED_TRACE(at.y);
    body.SetPosition({0, at.y, 0});
    body.SetVelocity({0, 0, 0});
    Steps(1);
    EXPECT_TRUE(racer.IsFalling());
    EXPECT_FALSE(racer.IsFlying());
    EXPECT_TRUE(body.UseGravity());
    EXPECT_EQ(racer.moving, !at.lost);
    EXPECT_EQ(manager.reports, at.lost ? std::vector<std::string>{"death Racer"} : std::vector<std::string>{});
  }
  EXPECT_TRUE(Animation(racer).GetBool("Fall"));
}

TEST_F(CharacterTest, PreventLosingFliesWithAnEmptyTank) {
  AddGround(engine, -5, 1);
  auto& racer = AddRacer<Character>(engine, "Racer", {0, 0, 0});
  manager.preventLosing = true;
  racer.OnGameStart();
  Steps(100);
  EXPECT_TRUE(racer.IsFlying());
  EXPECT_NEAR(Body(racer).Position().y, 1.0f, 1e-3f);
  EXPECT_EQ(Pack(racer).FuelDuration(), 0.0f);
  EXPECT_TRUE(manager.reports.empty());
  // Losing allowed again: the empty tank makes it fall.
  manager.preventLosing = false;
  Steps(1);
  EXPECT_TRUE(racer.IsFalling());
}

TEST_F(CharacterTest, TheLandingPredictionLooksAheadThreeQuartersOfTheFallTime) {
  AddGround(engine, -5, 1);        // where the racer last stood, its top at 0
  AddGround(engine, 20, 40);       // the far side of a gap
  AddGround(engine, 50, 60, -20);  // deep ground beyond the far side
  auto& racer = AddRacer<Character>(engine, "Racer", {0, 0, 0});
  engine::Rigidbody& body = Body(racer);
  ASSERT_NEAR(racer.LastGroundHeight(), 0.0f, 1e-4f);
  struct Case {
    float y, z;  // the body's place
    glm::vec3 velocity;
    bool lands;
  } const cases[] = {
      // 5 above: 1.0096 s to fall, three quarters of it at 10 units/s is 7.57 units ahead.
      {5, 13, {0, 0, 10}, true},
      {5, 12, {0, 0, 10}, false},
      {5, 13, {0, 10, 10}, true},  // rising counts as not falling yet
      // Falling at 10 units/s already: 0.4154 s, 3.12 units ahead.
      {5, 17, {0, -10, 10}, true},
      {5, 16.5f, {0, -10, 10}, false},
      {5, 13, {0, 0, -10}, false},  // the look-ahead follows the velocity
      // Below the last ground it can never fall to it: the ground straight below decides.
      {-1, 45, {0, 0, 10}, false},
      {-1, 55, {0, 0, 10}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "y " << c.y << " z " << c.z << " vy " << c.velocity.y);
    body.SetPosition({0, c.y, c.z});
    EXPECT_EQ(racer.WillLandOnGround(body.Position(), c.velocity), c.lands);
  }
  float distance = 0;
  EXPECT_TRUE(racer.IsOverGround({0, 5, 25}, distance));
  EXPECT_NEAR(distance, 5.0f, 1e-4f);
  EXPECT_FALSE(racer.IsOverGround({0, 5, 15}, distance));
  EXPECT_EQ(distance, std::numeric_limits<float>::infinity());
}

TEST_F(CharacterTest, RunningOffAnEdgeOntoLowerGroundStaysOnTheGroundAndNeverLoses) {
  AddGround(engine, -5, 10);
  AddGround(engine, 10, 60, -3);
  auto& racer = AddRacer<Character>(engine, "Racer", {0, 0, 0});
  racer.OnGameStart();
  for (int i = 0; i < 150; ++i) {
    Steps(1);
    ASSERT_FALSE(racer.IsFlying()) << "step " << i;
    ASSERT_FALSE(racer.IsFalling()) << "step " << i;
  }
  EXPECT_GT(Body(racer).Position().z, 20.0f);
  EXPECT_NEAR(racer.LastGroundHeight(), -3.0f, 1e-3f);
  EXPECT_NEAR(Body(racer).Position().y, -3.0f, 0.05f);
  EXPECT_TRUE(manager.reports.empty());
}

TEST_F(CharacterTest, OutsideFlightTheStepNeverLiftsTheRacer) {
  AddGround(engine, -5, 50);
  auto& racer = AddRacer<TestRacer>(engine, "Racer", {0, 0, 0});
  engine::Rigidbody& body = Body(racer);
  racer.OnGameStart();
  Steps(5);
  body.SetVelocity({3, 5, 0});
  racer.Step();
  EXPECT_EQ(body.Velocity(), glm::vec3(0, 0, 10)) << "the heading's speed, and no upward speed";
  body.SetVelocity({0, -3, 0});
  racer.Step();
  EXPECT_EQ(body.Velocity(), glm::vec3(0, -3, 10)) << "a falling speed stays";
}

TEST_F(CharacterTest, SpeedsOutsideTheLimitsJumpToThemAtOnce) {
  AddGround(engine, -5, 1);
  auto& racer = AddRacer<TestRacer>(engine, "Racer", {0, 0, 0});
  racer.OnGameStart();
  Steps(2);
  racer.runSpeed = 12;
  racer.Step();
  EXPECT_EQ(racer.CurrentSpeed(), 12.0f) << "below runSpeed on the ground";
  manager.preventLosing = true;
  Steps(100);
  ASSERT_TRUE(racer.IsFlying());
  EXPECT_EQ(racer.CurrentSpeed(), 15.0f);
  racer.flySpeed = 13;
  racer.Step();
  EXPECT_EQ(racer.CurrentSpeed(), 13.0f) << "above flySpeed in flight";
}

TEST_F(CharacterTest, ResetPutsAFlyingRacerAtRest) {
  AddGround(engine, -5, 1);
  auto& racer = AddRacer<Character>(engine, "Racer", {0, 0, 0});
  engine::Rigidbody& body = Body(racer);
  engine::AnimationStateMachine& animation = Animation(racer);
  Give(racer, 3);
  racer.OnGameStart();
  racer.RotateTo(45);
  Steps(40);
  ASSERT_TRUE(racer.IsFlying());
  ASSERT_GT(Pack(racer).FuelDuration(), 0.0f);
  const std::vector<engine::Ref<Fuel>> cans = Pack(racer).FuelCans();
  animation.ResetTrigger("Reset");

  racer.ResetState({0.5f, 0, -2}, 90.0f);
  EXPECT_FALSE(racer.moving);
  EXPECT_FALSE(racer.IsFlying());
  EXPECT_FALSE(racer.IsFalling());
  EXPECT_EQ(racer.CurrentSpeed(), 0.0f);
  EXPECT_EQ(Pack(racer).FuelDuration(), 0.0f);
  EXPECT_TRUE(Pack(racer).FuelCans().empty());
  for (const auto& can : cans) EXPECT_TRUE(can->GetSceneObject().IsDestroyRequested());
  EXPECT_FALSE(FlamesOn(racer));
  EXPECT_FALSE(Pack(racer).particles[0]->IsPlaying());
  EXPECT_TRUE(body.UseGravity());
  EXPECT_EQ(body.Constraints(), engine::RigidbodyConstraints::FreezeRotation);
  EXPECT_EQ(body.Velocity(), glm::vec3(0));
  EXPECT_EQ(body.AngularVelocity(), glm::vec3(0));
  EXPECT_EQ(body.Position(), glm::vec3(0.5f, 0, -2));
  EXPECT_NEAR(Heading(body), 90.0f, 1e-4f);
  EXPECT_NEAR(racer.LastGroundHeight(), 0.0f, 1e-4f);
  EXPECT_FALSE(animation.GetBool("Fly"));
  EXPECT_FALSE(animation.GetBool("Fall"));
  EXPECT_EQ(animation.GetFloat("Speed"), 0.0f);
  EXPECT_TRUE(animation.IsTriggerSet("Reset"));

  // At rest: no turn is pending, nothing moves until the race starts.
  Steps(10);
  EXPECT_NEAR(Heading(body), 90.0f, 1e-4f);
  EXPECT_NEAR(body.Position().x, 0.5f, 1e-4f);
  EXPECT_NEAR(body.Position().z, -2.0f, 1e-4f);
  // The other form faces along a direction.
  racer.ResetState({0, 0, 0}, glm::vec3(-1, 0, 0));
  EXPECT_NEAR(Heading(body), 270.0f, 1e-4f);
}

TEST_F(CharacterTest, ContactsTakeFreePickupsAndFinishAtAGoalOrBelowOne) {
  auto& racer = AddRacer<TestRacer>(engine, "Racer", {0, 0, 0});
  racer.OnGameStart();
  Fuel& fuel = racertest::AddPickup(engine, "Fuel", {0, 1, 5});
  Fuel& nested = racertest::AddPickup(engine, "Nested", {0, 1, 8});
  auto& handle = engine.CreateObject("Handle", &nested.GetTransform()).AddComponent<engine::SphereCollider>();
  SceneObject& waypoint = engine.CreateObject("Waypoint");
  auto& plain = waypoint.AddComponent<engine::BoxCollider>();
  SceneObject& goal = engine.CreateObject("Goal");
  goal.AddComponent<Goal>();
  SceneObject& line = engine.CreateObject("Line", &engine.CreateObject("Frame", &goal.GetTransform()).GetTransform());
  auto& finish = line.AddComponent<engine::BoxCollider>();

  racer.Touch(*fuel.GetComponent<engine::SphereCollider>());
  EXPECT_TRUE(fuel.PickedUp());
  EXPECT_EQ(Pack(racer).FuelCans().size(), 1u);
  racer.Touch(*fuel.GetComponent<engine::SphereCollider>());  // already taken: nothing
  racer.Touch(plain);                                         // neither fuel nor goal: nothing
  EXPECT_EQ(Pack(racer).FuelCans().size(), 1u);
  racer.Touch(handle);  // the nearest ancestor with a Fuel
  EXPECT_TRUE(nested.PickedUp());
  EXPECT_EQ(Pack(racer).FuelCans().size(), 2u);
  EXPECT_EQ(Pack(racer).FuelDuration(), 2.0f);
  EXPECT_TRUE(racer.moving);
  EXPECT_TRUE(manager.reports.empty());

  racer.Touch(finish);  // the goal is on the grandparent
  EXPECT_FALSE(racer.moving);
  EXPECT_EQ(Body(racer).Constraints(), engine::RigidbodyConstraints::FreezeRotation |
                                           engine::RigidbodyConstraints::FreezePositionX |
                                           engine::RigidbodyConstraints::FreezePositionZ);
  EXPECT_EQ(manager.reports, std::vector<std::string>{"finish Racer"});
}

TEST_F(CharacterTest, RacersRunningIntoPickupsAndTheGoalTakeThemOnce) {
  AddGround(engine, -5, 40);
  // Two racers side by side meet one wide pickup in the same step: one of them takes it.
  racertest::AddPickup(engine, "Shared", {0, 1, 5}, 1.0f);
  SceneObject& goal = engine.CreateObject("Goal");
  goal.GetTransform().SetPosition({0, 0, 20.1f});  // the racers end up well inside the line, not on its face
  goal.AddComponent<Goal>();
  SceneObject& line = engine.CreateObject("Line", &goal.GetTransform());
  line.AddComponent<engine::BoxCollider>().SetIsTrigger(true);
  line.GetComponent<engine::BoxCollider>()->SetSize({20, 4, 1});
  auto& left = AddRacer<Character>(engine, "Left", {-0.8f, 0, 0});
  auto& right = AddRacer<Character>(engine, "Right", {0.8f, 0, 0});
  left.OnGameStart();
  right.OnGameStart();
  Steps(60);
  EXPECT_EQ(Pack(left).FuelCans().size() + Pack(right).FuelCans().size(), 1u);

  Steps(100);
  EXPECT_EQ(manager.reports, (std::vector<std::string>{"finish Left", "finish Right"}));
  // Finished: stopped, only free to move up and down.
  const glm::vec3 stopped = Body(left).Position();
  EXPECT_LT(stopped.z, 20.1f);
  Steps(20);
  EXPECT_NEAR(Body(left).Position().x, stopped.x, 1e-4f);
  EXPECT_NEAR(Body(left).Position().z, stopped.z, 1e-4f);
  EXPECT_EQ(manager.reports.size(), 2u);
}

TEST_F(CharacterTest, WithoutAManagerAFallIsReportedAsTheRacersError) {
  auto& racer = AddRacer<Character>(engine, "Racer", {0, 0, 0});
  racer.OnGameStart();
  engine.DestroyImmediate(manager.GetSceneObject());
  testsupport::ReportCapture reports;
  Steps(1);
  ASSERT_FALSE(reports.lines.empty());
  EXPECT_NE(reports.lines[0].find("Character::OnPhysicsStep(): Racer (Character): no GameplayManager is registered"),
            std::string::npos)
      << reports.lines[0];
}

TEST(CharacterStepTest, PhysicsStepsOfARacerAllocateNothing) {
  // Running, taking off, flying, running dry, falling and losing.
  engine::Engine engine;
  auto& steps = engine.CreateObject("Probe").AddComponent<racertest::PhysicsStepAllocations>();
  auto& manager = racertest::AddManager(engine);
  AddGround(engine, -5, 10);
  auto& racer = AddRacer<Character>(engine, "Racer", {0, 0, 0});
  for (int i = 0; i < 2; ++i) {
    Fuel& fuel = racertest::AddPickup(engine, "Can", {0, 0, 0});
    fuel.SetPickedUp();
    racer.GetComponent<Jetpack>()->AddFuel(fuel);
  }
  racer.OnGameStart();
  racer.RotateTo(10);
  for (int i = 0; i < 3; ++i) engine.RunFrame(racertest::kStep);
  steps.Reset();
  for (int i = 0; i < 300; ++i) engine.RunFrame(racertest::kStep);
  EXPECT_EQ(steps.Count(), 0u);
  EXPECT_EQ(manager.reports, std::vector<std::string>{"death Racer"});
}

struct PickupStepCase {
  const char* name;
  glm::vec3 first;  // the first pickup; the rest follow it 4 apart along z
  int fuel;         // units the racer starts with
};

TEST(CharacterStepTest, PhysicsStepsThatTakeAPickupAllocateNothing) {
  // The contact stacks the can on the racer's back, switches its colliders off and queues them and its effect for
  // destruction; in flight the steps also burn the tank and destroy used-up cans. The first pickup warms up.
  // Ground up to z = 30 and again from z = 50.
  const PickupStepCase cases[] = {{"running", {0, 1, 4}, 0}, {"flying over the gap", {0, 2, 32}, 2}};
  for (const PickupStepCase& c : cases) {
    SCOPED_TRACE(c.name);
    engine::Engine engine;
    auto& steps = engine.CreateObject("Probe").AddComponent<racertest::PhysicsStepAllocations>();
    auto& manager = racertest::AddManager(engine);
    AddGround(engine, -5, 30);
    AddGround(engine, 50, 120);
    auto& racer = AddRacer<Character>(engine, "Racer", {0, 0, 0});
    for (int i = 0; i < c.fuel; ++i) {
      Fuel& fuel = racertest::AddPickup(engine, "Can", {0, 0, 0});
      fuel.SetPickedUp();
      racer.GetComponent<Jetpack>()->AddFuel(fuel);
    }
    std::vector<engine::Ref<Fuel>> pickups;
    for (int i = 0; i < 5; ++i)
      pickups.emplace_back(&racertest::AddPickup(engine, "Fuel", c.first + glm::vec3(0, 0, 4 * i)));
    racer.OnGameStart();
    engine.RunFrame(racertest::kStep);
    while (!pickups[0]->PickedUp() && engine.FrameCount() < 300) engine.RunFrame(racertest::kStep);
    ASSERT_TRUE(pickups[0]->PickedUp());
    engine.RunFrame(racertest::kStep);
    steps.Reset();
    while (racer.GetTransform().Position().z < 60 && engine.FrameCount() < 600) engine.RunFrame(racertest::kStep);
    for (const auto& pickup : pickups) EXPECT_TRUE(pickup == nullptr || pickup->PickedUp());
    EXPECT_TRUE(manager.reports.empty()) << manager.reports[0];
    EXPECT_EQ(steps.Count(), 0u);
  }
}

TEST(CharacterDataTest, DesignerDataFillsTheFieldsAndRefusesNegativeRates) {
  engine::TypeRegistry registry;
  engine::RegisterDataTypes(registry);
  engine::RegisterPhysicsTypes(registry);
  engine::RegisterAnimTypes(registry);
  RegisterLevelTypes(registry);
  RegisterRacerTypes(registry);
  testsupport::ScratchFolder assets;
  assets.Write("racer.json", R"({"type": "Template", "root": {"name": "Racer", "layer": 2, "components": [
      {"type": "CapsuleCollider", "center": [0, 1, 0], "friction": 0}, {"type": "Rigidbody"},
      {"type": "Jetpack"},
      {"type": "Character", "rotationSpeed": 90, "runSpeed": 8, "flySpeed": 12, "flyAcceleration": 4,
       "flyDeceleration": 5, "flyLiftSpeed": 6, "flyHeight": 2, "groundLayerMask": [0, 1],
       "animationResetTrigger": "R", "animationFlyParameter": "F", "animationFallParameter": "D",
       "animationSpeedParameter": "S", "animationSpeedMultiplier": 0.5}],
      "children": [{"name": "Model", "components": [{"type": "AnimationStateMachine"}]}]}})");
  assets.Write("bad.json", R"({"type": "Template", "root": {"components": [{"type": "Character", "runSpeed": -1}]}})");
  engine::AssetDatabase database(assets.Path(), registry);
  engine::Engine engine;
  SceneObject& object = engine::Instantiate(database.Load<engine::Template>("racer.json"));
  const Character& racer = *object.GetComponent<Character>();
  EXPECT_EQ(racer.rotationSpeed, 90.0f);
  EXPECT_EQ(racer.runSpeed, 8.0f);
  EXPECT_EQ(racer.flySpeed, 12.0f);
  EXPECT_EQ(racer.flyAcceleration, 4.0f);
  EXPECT_EQ(racer.flyDeceleration, 5.0f);
  EXPECT_EQ(racer.flyLiftSpeed, 6.0f);
  EXPECT_EQ(racer.flyHeight, 2.0f);
  EXPECT_EQ(racer.groundLayerMask.value, 3);
  EXPECT_EQ(racer.animationResetTrigger, "R");
  EXPECT_EQ(racer.animationFlyParameter, "F");
  EXPECT_EQ(racer.animationFallParameter, "D");
  EXPECT_EQ(racer.animationSpeedParameter, "S");
  EXPECT_EQ(racer.animationSpeedMultiplier, 0.5f);
  EXPECT_FALSE(racer.moving);

  // Defaults of a racer made without data.
  const Character defaults;
  EXPECT_EQ(defaults.groundLayerMask.value, -5);
  EXPECT_EQ(defaults.animationResetTrigger, "Reset");
  EXPECT_EQ(defaults.animationFlyParameter, "Fly");
  EXPECT_EQ(defaults.animationFallParameter, "Fall");
  EXPECT_EQ(defaults.animationSpeedParameter, "Speed");
  EXPECT_EQ(Character::LoseGameHeight, 10.0f);

  try {
    database.Load<engine::Template>("bad.json");
    FAIL() << "loaded";
  } catch (const engine::AssetError& error) {
    EXPECT_STREQ(error.what(),
                 "AssetDatabase::Load(): bad.json: root.components[0]: field 'runSpeed': -1 is not a value >= 0");
  }
}

}  // namespace
}  // namespace game
