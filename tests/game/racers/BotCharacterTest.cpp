#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "engine/anim/RegisterAnimTypes.h"
#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "engine/data/AssetDatabase.h"
#include "engine/data/AssetError.h"
#include "engine/data/Instantiate.h"
#include "engine/data/TypeRegistry.h"
#include "engine/physics/RegisterPhysicsTypes.h"
#include "game/helpers/SingletonHelper.h"
#include "game/level/Course.h"
#include "game/level/Goal.h"
#include "game/level/RegisterLevelTypes.h"
#include "game/level/Waypoint.h"
#include "game/racers/BotCharacter.h"
#include "game/racers/RegisterRacerTypes.h"
#include "tests/engine/data/DataTestTypes.h"
#include "tests/game/racers/RacerScene.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/ReportCapture.h"
#include "tests/support/ScratchFolder.h"

namespace game {
namespace {

using engine::Random;
using engine::RandomGenerator;
using engine::SceneObject;
using racertest::AddGround;
using racertest::AddPickup;
using racertest::AddRacer;

// A bot whose contacts and steps a test can also run by hand, between the engine's.
class TestBot : public BotCharacter {
 public:
  void Touch(engine::Collider& other) { OnTriggerContact(other); }
  void Step() { OnPhysicsStep(); }
};

// A race scene: the helper host for the waits, the gameplay manager, and a course of waypoints made current.
class BotScene {
 public:
  BotScene() {
    SceneHelpers::SingletonHelper::RegisterHook();
    engine.LoadScene("race", [](engine::Engine&) {});
    manager = &racertest::AddManager(engine);
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.RunFrame(racertest::kStep);
  }

  // Waypoints at `positions`, each a trigger box of `size` on its own object; the course made current.
  Course& AddCourse(const std::vector<glm::vec3>& positions, const glm::vec3& size = {2, 2, 1}, bool colliders = true) {
    Course* course = nullptr;
    {
      engine::Engine::BuildScope scope(engine);
      SceneObject& root = engine.CreateObject("Course");
      for (std::size_t i = 0; i < positions.size(); ++i) {
        SceneObject& object = engine.CreateObject(fmt::format("W{}", i), &root.GetTransform());
        object.GetTransform().SetPosition(positions[i]);
        object.AddComponent<Waypoint>();
        if (colliders) {
          auto& box = object.AddComponent<engine::BoxCollider>();
          box.SetIsTrigger(true);
          box.SetSize(size);
        }
      }
      course = &root.AddComponent<Course>();
    }
    manager->SetCurrentCourse(course);
    return *course;
  }

  engine::Collider& WaypointCollider(const Course& course, int i) const {
    return *course.Waypoints()[static_cast<std::size_t>(i)]->GetComponent<engine::Collider>();
  }

  void Give(Character& racer, int units) {
    for (int i = 0; i < units; ++i) {
      Fuel& fuel = AddPickup(engine, "Can", racer.GetTransform().Position());
      fuel.SetPickedUp();
      racer.GetComponent<Jetpack>()->AddFuel(fuel);
    }
  }

  engine::Engine engine;
  racertest::RecordingGameplayManager* manager = nullptr;
};

// The shared generator's draws, foretold: a copy of its state that a test steps through the draws it expects, then
// compares with the shared one.
class Foretold {
 public:
  Foretold() { generator.SetState(Random::GetState()); }
  float Value() { return generator.Value(); }
  glm::vec2 Circle() { return generator.InsideUnitCircle(); }
  float Range(float a, float b) { return generator.Range(a, b); }
  // The timed loop's wait after a recalculation.
  float Wait(const BotCharacter& bot) { return Range(bot.recalcTime * 0.9f, bot.recalcTime * 1.1f); }
  float PeekValue() const {
    RandomGenerator copy = generator;
    return copy.Value();
  }
  bool MatchesShared() const { return generator.GetState() == Random::GetState(); }

  RandomGenerator generator;
};

// The steering point PickPosition gives for the circle point u.
glm::vec2 PointIn(const engine::Collider& collider, const glm::vec2& u) {
  const engine::Bounds b = collider.Bounds();
  return {b.center.x + u.x * b.extents.x, b.center.z + u.y * b.extents.x};
}

void ExpectPoint(const glm::vec2& actual, const glm::vec2& expected) {
  EXPECT_FLOAT_EQ(actual.x, expected.x);
  EXPECT_FLOAT_EQ(actual.y, expected.y);
}

class BotCharacterTest : public testing::Test, protected BotScene {};

// ---- The whole bot on a course: waypoints, a fuel detour, a gap ----

struct RunOutcome {
  std::vector<std::string> reports;
  std::vector<std::int32_t> waypointsTouched;  // LastWaypoint() each time it changed
  bool pickupTaken = false;
  bool steeringEnded = false;
  glm::vec3 end{0.0f};
  std::size_t physicsStepAllocations = 0;
};

// Ground up to z = 40 and again from z = 50; the waypoints on the centre line, a pickup off it before the gap (out of
// the forward probe's way, inside the way probe's angle), the goal at z = 95. One pickup's second of flight carries
// a bot over the gap.
RunOutcome RunCourse(std::int32_t seed, float targetFuelProbability) {
  BotScene scene;
  auto& steps = scene.engine.CreateObject("Probe").AddComponent<racertest::PhysicsStepAllocations>();
  AddGround(scene.engine, -5, 40);
  AddGround(scene.engine, 50, 100);
  scene.AddCourse({{0, 1, 15}, {0, 1, 35}, {0, 1, 70}, {0, 1, 90}});
  Fuel& pickup = AddPickup(scene.engine, "Fuel", {2.5f, 1, 25});
  const engine::Ref<Fuel> pickupRef(pickup);
  SceneObject& goal = scene.engine.CreateObject("Goal");
  goal.GetTransform().SetPosition({0, 1, 95});
  goal.AddComponent<Goal>();
  auto& line = goal.AddComponent<engine::BoxCollider>();
  line.SetIsTrigger(true);
  line.SetSize({20, 4, 1});
  auto& bot = AddRacer<BotCharacter>(scene.engine, "Bot", {0, 0, 0});
  bot.targetFuelProbability = targetFuelProbability;
  bot.skipWaypointsProbability = 0;
  bot.checkWayFuelMaxAngle = 30;

  Random::InitState(seed);
  scene.Frames(2);
  bot.OnGameStart();
  scene.Frames(2);
  steps.Reset();
  RunOutcome outcome;
  for (int i = 0; i < 700 && scene.manager->reports.empty(); ++i) {
    scene.Frames(1);
    if (outcome.waypointsTouched.empty() || outcome.waypointsTouched.back() != bot.LastWaypoint()) {
      outcome.waypointsTouched.push_back(bot.LastWaypoint());
    }
    if (pickupRef == nullptr || pickupRef->PickedUp()) outcome.pickupTaken = true;
  }
  outcome.reports = scene.manager->reports;
  outcome.steeringEnded = bot.TargetWaypoint() == nullptr;
  outcome.end = bot.GetComponent<engine::Rigidbody>()->Position();
  outcome.physicsStepAllocations = steps.Count();
  return outcome;
}

TEST(BotCharacterRunTest, FollowsTheWaypointsDetoursForFuelAndFliesTheGapTheSameWayEachRun) {
  const RunOutcome goes = RunCourse(7, 1.0f);
  EXPECT_EQ(goes.reports, std::vector<std::string>{"finish Bot"});
  EXPECT_EQ(goes.waypointsTouched, (std::vector<std::int32_t>{-1, 0, 1, 2, 3}));
  EXPECT_TRUE(goes.pickupTaken) << "the detour over the pickup beside the line";
  EXPECT_TRUE(goes.steeringEnded) << "the last waypoint ends the steering";

  // The same seed, the same race, to the bit.
  const RunOutcome again = RunCourse(7, 1.0f);
  EXPECT_EQ(again.end, goes.end);
  EXPECT_EQ(again.waypointsTouched, goes.waypointsTouched);

  // Never going for fuel, the bot runs past the pickup and falls into the gap.
  const RunOutcome skips = RunCourse(7, 0.0f);
  EXPECT_EQ(skips.reports, std::vector<std::string>{"death Bot"});
  EXPECT_FALSE(skips.pickupTaken);
  EXPECT_EQ(skips.waypointsTouched.back(), 1);
  // Steering, waypoint contacts, probes and recalculations inside physics steps, after the runs above have
  // warmed up the queries: nothing allocated. (Taking a pickup is the base racer's work and left out here.)
  EXPECT_EQ(skips.physicsStepAllocations, 0u);
}

// ---- The forward probe ----

enum class Chance { AtTheDraw, JustBelowTheDraw };

struct ForwardCase {
  const char* name;
  glm::vec3 pickup;  // radius 0.5; the bot stands at the origin facing +z, its sphere of radius 1 at (0, 1, 0)
  bool onChild;      // the pickup's collider on a child of the Fuel's object
  Chance chance;
  bool hit;       // the probe's sphere meets it
  bool accepted;  // becomes the target
};

class ForwardProbeTest : public BotCharacterTest, public testing::WithParamInterface<ForwardCase> {};

TEST_P(ForwardProbeTest, AnyAvailablePickupTheSphereMeetsIsACandidateAtTheInclusiveChance) {
  const ForwardCase& c = GetParam();
  AddGround(engine, -5, 60);
  // Far to the side: the way probe's sphere stays clear of the pickups.
  const Course& course = AddCourse({{-50, 1, 0}});
  Fuel* fuel = nullptr;
  engine::Collider* pickupCollider = nullptr;
  if (c.onChild) {
    SceneObject& object = engine.CreateObject("Fuel");
    object.GetTransform().SetPosition(c.pickup);
    fuel = &object.AddComponent<Fuel>();
    auto& sphere = engine.CreateObject("Handle", &object.GetTransform()).AddComponent<engine::SphereCollider>();
    sphere.SetIsTrigger(true);
    sphere.SetRadius(0.5f);
    pickupCollider = &sphere;
  } else {
    fuel = &AddPickup(engine, "Fuel", c.pickup);
    pickupCollider = fuel->GetComponent<engine::Collider>();
  }
  auto& bot = AddRacer<TestBot>(engine, "Bot", {0, 0, 0});

  Random::InitState(11);
  Foretold draws;
  const float draw = draws.PeekValue();
  ASSERT_GT(draw, 0.0f);
  bot.targetFuelProbability = c.chance == Chance::AtTheDraw ? draw : std::nextafter(draw, 0.0f);
  bot.OnGameStart();

  if (c.hit) draws.Value();
  const glm::vec2 u = draws.Circle();
  draws.Wait(bot);
  EXPECT_TRUE(draws.MatchesShared()) << "one draw per available pickup met, then the steering point";
  EXPECT_EQ(bot.TargetWaypoint(), course.Waypoints()[0]);
  EXPECT_EQ(bot.TargetingFuel(), c.accepted);
  if (c.accepted) {
    EXPECT_EQ(bot.TargetFuel(), fuel);
    ExpectPoint(bot.TargetPosition(), PointIn(*pickupCollider, u));
  } else {
    EXPECT_EQ(bot.TargetFuel(), nullptr);
    ExpectPoint(bot.TargetPosition(), PointIn(WaypointCollider(course, 0), u));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ForwardProbeTest,
    testing::Values(ForwardCase{"Ahead", {0, 1, 2.2f}, false, Chance::AtTheDraw, true, true},
                    ForwardCase{"AheadRefused", {0, 1, 2.2f}, false, Chance::JustBelowTheDraw, true, false},
                    ForwardCase{"BeyondReach", {0, 1, 2.6f}, false, Chance::AtTheDraw, false, false},
                    ForwardCase{"BesideAtTheStart", {1.3f, 1, 0}, false, Chance::AtTheDraw, true, true},
                    ForwardCase{"BehindAtTheStart", {0, 1, -1.2f}, false, Chance::AtTheDraw, true, true},
                    ForwardCase{"ColliderOnAChild", {0, 1, 2.2f}, true, Chance::AtTheDraw, true, true}),
    [](const testing::TestParamInfo<ForwardCase>& info) { return info.param.name; });

// ---- The way probe ----

struct WayCase {
  const char* name;
  glm::vec3 waypoint;  // its box's centre; the bot stands at the origin facing away (-z)
  glm::vec3 pickup;    // radius 0.125
  float maxAngle;
  float maxDeviation;
  bool inSphere;  // the probe runs and its sphere holds the pickup: one draw
  bool accepted;
};

class WayProbeTest : public BotCharacterTest, public testing::WithParamInterface<WayCase> {};

TEST_P(WayProbeTest, TakesAPickupOnTheWayWithinTheInclusiveLimits) {
  const WayCase& c = GetParam();
  AddGround(engine, -20, 20);
  const Course& course = AddCourse({c.waypoint});
  Fuel& fuel = AddPickup(engine, "Fuel", c.pickup, 0.125f);
  auto& bot = AddRacer<TestBot>(engine, "Bot", {0, 0, 0});
  bot.ResetState({0, 0, 0}, 180.0f);
  // The forward probe's sphere (radius = the centre of mass's height) stays small and behind.
  bot.GetComponent<engine::Rigidbody>()->SetCenterOfMass({0, 0.2f, 0});
  bot.targetFuelProbability = 1;
  bot.checkWayFuelMaxAngle = c.maxAngle;
  bot.checkWayFuelMaxDeviationDistance = c.maxDeviation;

  Random::InitState(5);
  Foretold draws;
  bot.OnGameStart();
  if (c.inSphere) draws.Value();
  const glm::vec2 u = draws.Circle();
  draws.Wait(bot);
  EXPECT_TRUE(draws.MatchesShared());
  EXPECT_EQ(bot.TargetingFuel(), c.accepted);
  EXPECT_EQ(bot.TargetFuel() == &fuel, c.accepted);
  ExpectPoint(bot.TargetPosition(),
              PointIn(c.accepted ? *fuel.GetComponent<engine::Collider>() : WaypointCollider(course, 0), u));
}

// With the waypoint at (0, 1, 8): D = 8, checkWayFuelMinDistance 1, the sphere of radius 3.5 around (0, 0.56, 4.5).
INSTANTIATE_TEST_SUITE_P(
    Cases, WayProbeTest,
    testing::Values(
        // |v| = 5 and 5 on to the waypoint: a detour of exactly 2 passes; the angle is 36.87 degrees.
        WayCase{"DetourExactlyAtTheLimit", {0, 1, 8}, {3, 1, 4}, 40, 2, true, true},
        WayCase{"DetourLonger", {0, 1, 8}, {3, 1, 4}, 40, 1.99f, true, false},
        WayCase{"AngleWider", {0, 1, 8}, {3, 1, 4}, 36, 2, true, false},
        // Straight ahead at exactly the least distance: passes the distance test, an angle of 0 passes a limit
        // of 0, no detour passes a limit of 0.
        WayCase{"AllLimitsExactly", {0, 1, 8}, {0, 1, 1}, 0, 0, true, true},
        WayCase{"NearerThanTheLeastDistance", {0, 1, 8}, {0, 1, 0.99f}, 10, 2, true, false},
        WayCase{"BarelyOffTheLine", {0, 1, 8}, {0.01f, 1, 4}, 0, 2, true, false},
        // The waypoint's centre exactly checkWayFuelMinDistance away: no probe, no draw.
        WayCase{"WaypointAtTheLeastDistance", {0, 1, 1}, {0, 1, 0.5f}, 180, 100, false, false},
        // Beyond the sphere (which ends 1 short of the bot): never met, no draw.
        WayCase{"OutsideTheSphere", {0, 1, 8}, {0, 1, 12}, 180, 100, false, false}),
    [](const testing::TestParamInfo<WayCase>& info) { return info.param.name; });

// ---- Skipping ahead ----

struct SkipCase {
  const char* name;
  int fuelUnits;  // s of fuel; flySpeed 15
  Chance chance;
  int target;  // the waypoint chosen
};

class SkipAheadTest : public BotCharacterTest, public testing::WithParamInterface<SkipCase> {};

TEST_P(SkipAheadTest, SkipsToTheFarthestWaypointStrictlyWithinTheFuelsReach) {
  const SkipCase& c = GetParam();
  AddGround(engine, -5, 60);
  const Course& course = AddCourse({{0, 1, 10}, {0, 1, 20}, {0, 1, 30}, {0, 1, 44.9f}, {0, 1, 50}});
  auto& bot = AddRacer<TestBot>(engine, "Bot", {0, 0, 0});
  Give(bot, c.fuelUnits);
  Random::InitState(3);
  Foretold draws;
  const float draw = draws.PeekValue();
  bot.skipWaypointsProbability = c.chance == Chance::AtTheDraw ? draw : std::nextafter(draw, 0.0f);
  bot.OnGameStart();

  if (c.fuelUnits > 0) draws.Value();
  const glm::vec2 u = draws.Circle();
  draws.Wait(bot);
  EXPECT_TRUE(draws.MatchesShared()) << "a skip draw only with fuel in the tank";
  EXPECT_EQ(bot.TargetWaypoint(), course.Waypoints()[static_cast<std::size_t>(c.target)]);
  ExpectPoint(bot.TargetPosition(), PointIn(WaypointCollider(course, c.target), u));
}

INSTANTIATE_TEST_SUITE_P(Cases, SkipAheadTest,
                         testing::Values(SkipCase{"EmptyTank", 0, Chance::AtTheDraw, 0},
                                         // A reach of 30: the waypoint exactly 30 away is not within it.
                                         SkipCase{"ReachExactlyAWaypoint", 2, Chance::AtTheDraw, 1},
                                         SkipCase{"Refused", 2, Chance::JustBelowTheDraw, 0},
                                         SkipCase{"FarthestWithinReach", 3, Chance::AtTheDraw, 3}),
                         [](const testing::TestParamInfo<SkipCase>& info) { return info.param.name; });

// ---- Events ----

TEST_F(BotCharacterTest, TouchingWaypointsMovesTheTargetOnlyFromTheReachedOneAndTheLastEndsTheLoop) {
  AddGround(engine, -5, 60);
  const Course& course = AddCourse({{0, 1, 10}, {0, 1, 20}, {0, 1, 30}, {0, 1, 40}});
  auto& bot = AddRacer<TestBot>(engine, "Bot", {0, 0, 0});
  Random::InitState(21);
  bot.OnGameStart();
  ASSERT_EQ(bot.TargetWaypoint(), course.Waypoints()[0]);
  EXPECT_EQ(bot.LastWaypoint(), -1);

  // A later waypoint than the target: recorded, but the unreached target stays and gets a new point.
  Foretold draws;
  bot.Touch(WaypointCollider(course, 2));
  ExpectPoint(bot.TargetPosition(), PointIn(WaypointCollider(course, 0), draws.Circle()));
  EXPECT_TRUE(draws.MatchesShared()) << "no fuel: no skip draw";
  EXPECT_EQ(bot.LastWaypoint(), 2);
  EXPECT_EQ(bot.TargetWaypoint(), course.Waypoints()[0]);

  // The target itself: on to the next.
  bot.Touch(WaypointCollider(course, 0));
  EXPECT_EQ(bot.LastWaypoint(), 0);
  EXPECT_EQ(bot.TargetWaypoint(), course.Waypoints()[1]);

  // The course's last waypoint: steering ends at once, the loop after its current wait.
  bot.Touch(WaypointCollider(course, 3));
  EXPECT_EQ(bot.LastWaypoint(), 3);
  EXPECT_EQ(bot.TargetWaypoint(), nullptr);
  const RandomGenerator::State ended = Random::GetState();
  Frames(150);
  EXPECT_EQ(Random::GetState(), ended) << "no more recalculations, no more waits";
  EXPECT_TRUE(bot.moving) << "it runs on along its last heading";
}

TEST_F(BotCharacterTest, TheTimedLoopDrawsEachWaitAndRecalculatesAboutOnceASecond) {
  AddGround(engine, -5, 200);
  const Course& course = AddCourse({{0, 1, 150}, {0, 1, 190}});
  auto& bot = AddRacer<TestBot>(engine, "Bot", {0, 0, 0});
  Random::InitState(8);
  Foretold draws;
  bot.OnGameStart();
  const glm::vec2 first = PointIn(WaypointCollider(course, 0), draws.Circle());
  const float wait = draws.Wait(bot);
  EXPECT_TRUE(draws.MatchesShared()) << "the first recalculation at once, then the wait's draw";
  ExpectPoint(bot.TargetPosition(), first);

  // Nothing more until the wait is over; then one recalculation and the next wait.
  const int frames = static_cast<int>(std::floor(wait / racertest::kStep));
  Frames(frames - 1);
  EXPECT_TRUE(draws.MatchesShared());
  ExpectPoint(bot.TargetPosition(), first);
  Frames(3);
  const glm::vec2 second = PointIn(WaypointCollider(course, 0), draws.Circle());
  draws.Wait(bot);
  EXPECT_TRUE(draws.MatchesShared());
  ExpectPoint(bot.TargetPosition(), second);
}

TEST_F(BotCharacterTest, TouchingTheTargetedPickupRecalculatesBeforeItIsTakenThenRetriesAtTheChancePerStep) {
  AddGround(engine, -5, 60);
  const Course& course = AddCourse({{0, 1, 50}});
  Fuel& fuel = AddPickup(engine, "Fuel", {0, 1, 2.2f});
  auto& bot = AddRacer<TestBot>(engine, "Bot", {0, 0, 0});
  bot.targetFuelProbability = 1;
  bot.recalcInvalidTargetProbability = 0;
  Random::InitState(13);
  bot.OnGameStart();
  ASSERT_EQ(bot.TargetFuel(), &fuel);
  ASSERT_TRUE(bot.TargetingFuel());

  // The touch: the recalculation still finds the pickup available and goes for it again; then the base takes it.
  bot.Touch(*fuel.GetComponent<engine::Collider>());
  EXPECT_EQ(bot.TargetFuel(), &fuel);
  EXPECT_TRUE(bot.TargetingFuel());
  EXPECT_TRUE(fuel.PickedUp());
  EXPECT_EQ(bot.GetComponent<Jetpack>()->FuelCans().size(), 1u);

  // Each step finds the target gone and draws once; a chance of 0 (the draws are not 0 here) keeps the old point.
  Foretold draws;
  const glm::vec2 kept = bot.TargetPosition();
  for (int i = 0; i < 5; ++i) {
    ASSERT_GT(draws.Value(), 0.0f);
    bot.Step();
  }
  EXPECT_TRUE(draws.MatchesShared());
  EXPECT_TRUE(bot.TargetingFuel());
  EXPECT_EQ(bot.TargetPosition(), kept);

  // A chance of 1: the next step recalculates, now towards the waypoint (with fuel: a skip draw first).
  bot.recalcInvalidTargetProbability = 1;
  draws.Value();
  draws.Value();
  const glm::vec2 u = draws.Circle();
  bot.Step();
  EXPECT_TRUE(draws.MatchesShared());
  EXPECT_FALSE(bot.TargetingFuel());
  ExpectPoint(bot.TargetPosition(), PointIn(WaypointCollider(course, 0), u));
}

TEST_F(BotCharacterTest, ATargetedPickupStillAheadIsKeptByThe3DDistanceToTheWaypoint) {
  AddGround(engine, -5, 60);
  const Course& course = AddCourse({{0, 1, 20}, {0, 1, 30}, {0, 1, 40}});
  Fuel& fuel = AddPickup(engine, "Fuel", {0, 1, 2.2f});
  auto& bot = AddRacer<TestBot>(engine, "Bot", {0, 0, 0});
  bot.targetFuelProbability = 1;
  Random::InitState(17);
  bot.OnGameStart();
  ASSERT_EQ(bot.TargetFuel(), &fuel);
  const glm::vec2 point = bot.TargetPosition();

  // Farther from the waypoint than the pickup: everything is kept, without a draw. A touch of a later waypoint
  // recalculates.
  const RandomGenerator::State before = Random::GetState();
  bot.Touch(WaypointCollider(course, 1));
  EXPECT_EQ(Random::GetState(), before);
  EXPECT_EQ(bot.TargetFuel(), &fuel);
  EXPECT_TRUE(bot.TargetingFuel());
  EXPECT_EQ(bot.TargetPosition(), point);

  // Horizontally past the pickup, but far below: in 3D still farther from the waypoint, so still kept.
  auto& body = *bot.GetComponent<engine::Rigidbody>();
  body.SetPosition({0, -30, 2.5f});
  bot.Touch(WaypointCollider(course, 1));
  EXPECT_EQ(Random::GetState(), before);
  EXPECT_EQ(bot.TargetFuel(), &fuel);

  // Past it at its height: the pickup is let go and the probes run again (here refusing every candidate).
  body.SetPosition({0, 0, 2.5f});
  bot.targetFuelProbability = 0;
  bot.Touch(WaypointCollider(course, 1));
  EXPECT_EQ(bot.TargetFuel(), nullptr);
  EXPECT_FALSE(bot.TargetingFuel());
  EXPECT_EQ(bot.TargetWaypoint(), course.Waypoints()[0]);
}

TEST_F(BotCharacterTest, ResetClearsTheTargetsAndEndsTheLoopButKeepsTheLastWaypointUntilTheNextStart) {
  AddGround(engine, -5, 60);
  const Course& course = AddCourse({{0, 1, 10}, {0, 1, 20}, {0, 1, 30}});
  Fuel& fuel = AddPickup(engine, "Fuel", {0, 1, 2.2f});
  auto& bot = AddRacer<TestBot>(engine, "Bot", {0, 0, 0});
  bot.targetFuelProbability = 1;
  auto& body = *bot.GetComponent<engine::Rigidbody>();
  body.SetIsKinematic(true);  // held still by its template until the start
  Random::InitState(19);
  bot.OnGameStart();
  EXPECT_FALSE(body.IsKinematic());
  EXPECT_TRUE(bot.moving);
  bot.Touch(WaypointCollider(course, 0));
  ASSERT_EQ(bot.TargetFuel(), &fuel);
  ASSERT_EQ(bot.LastWaypoint(), 0);

  bot.ResetState({0, 0, 0}, 0.0f);
  EXPECT_EQ(bot.TargetWaypoint(), nullptr);
  EXPECT_EQ(bot.TargetFuel(), nullptr);
  EXPECT_FALSE(bot.TargetingFuel());
  EXPECT_EQ(bot.LastWaypoint(), 0);
  const RandomGenerator::State reset = Random::GetState();
  Frames(150);
  EXPECT_EQ(Random::GetState(), reset) << "the loop ended after its wait";

  bot.OnGameStart();
  EXPECT_EQ(bot.LastWaypoint(), -1);
  EXPECT_EQ(bot.TargetWaypoint(), course.Waypoints()[0]);
}

// ---- Failures ----

TEST_F(BotCharacterTest, ACourseItCannotSteerAlongIsReportedUnderTheBotsName) {
  AddGround(engine, -5, 60);
  auto& bot = AddRacer<BotCharacter>(engine, "Bot", {0, 0, 0});
  struct {
    std::vector<glm::vec3> waypoints;
    bool colliders;
    const char* report;
  } const cases[] = {
      {{},
       true,
       "Bot (BotCharacter): BotCharacter::OnGameStart(): Bot (BotCharacter): waypoint 0 is outside the course's 0"},
      {{{0, 1, 10}},
       false,
       "Bot (BotCharacter): BotCharacter::RecalcDirection(): Bot (BotCharacter): waypoint 0 (W0) has no collider"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.report);
    AddCourse(c.waypoints, {2, 2, 1}, c.colliders);
    testsupport::ReportCapture reports;
    bot.OnGameStart();
    ASSERT_EQ(reports.lines.size(), 1u);
    EXPECT_NE(reports.lines[0].find(c.report), std::string::npos) << reports.lines[0];
    bot.ResetState({0, 0, 0}, 0.0f);
  }
  manager->SetCurrentCourse(nullptr);
  testsupport::ReportCapture reports;
  bot.OnGameStart();
  ASSERT_EQ(reports.lines.size(), 1u);
  EXPECT_NE(reports.lines[0].find("BotCharacter::OnGameStart(): Bot (BotCharacter): the gameplay manager has no "
                                  "current course"),
            std::string::npos)
      << reports.lines[0];
}

// ---- Designer data ----

TEST(BotCharacterDataTest, DesignerDataFillsTheFieldsAndRefusesChancesOutsideZeroToOne) {
  engine::TypeRegistry registry;
  engine::RegisterDataTypes(registry);
  engine::RegisterPhysicsTypes(registry);
  engine::RegisterAnimTypes(registry);
  RegisterLevelTypes(registry);
  RegisterRacerTypes(registry);
  testsupport::ScratchFolder assets;
  assets.Write("bot.json", R"({"type": "Template", "root": {"name": "Bot", "layer": 2, "components": [
      {"type": "CapsuleCollider", "center": [0, 1, 0], "friction": 0}, {"type": "Rigidbody", "isKinematic": true},
      {"type": "Jetpack"}, {"type": "AnimationStateMachine"},
      {"type": "BotCharacter", "runSpeed": 9, "recalcTime": 0.5, "targetFuelProbability": 0.25,
       "recalcInvalidTargetProbability": 0.75, "skipWaypointsProbability": 0.125,
       "checkForwardFuelMaxDistance": 3, "checkWayFuelMinDistance": 2, "checkWayFuelMaxAngle": 15,
       "checkWayFuelMaxDeviationDistance": 4}]}})");
  assets.Write(
      "bad.json",
      R"({"type": "Template", "root": {"components": [{"type": "BotCharacter", "targetFuelProbability": 2}]}})");
  engine::AssetDatabase database(assets.Path(), registry);
  engine::Engine engine;
  SceneObject& object = engine::Instantiate(database.Load<engine::Template>("bot.json"));
  const BotCharacter& bot = *object.GetComponent<BotCharacter>();
  EXPECT_EQ(bot.runSpeed, 9.0f);
  EXPECT_EQ(bot.recalcTime, 0.5f);
  EXPECT_EQ(bot.targetFuelProbability, 0.25f);
  EXPECT_EQ(bot.recalcInvalidTargetProbability, 0.75f);
  EXPECT_EQ(bot.skipWaypointsProbability, 0.125f);
  EXPECT_EQ(bot.checkForwardFuelMaxDistance, 3.0f);
  EXPECT_EQ(bot.checkWayFuelMinDistance, 2.0f);
  EXPECT_EQ(bot.checkWayFuelMaxAngle, 15.0f);
  EXPECT_EQ(bot.checkWayFuelMaxDeviationDistance, 4.0f);
  EXPECT_EQ(bot.TargetWaypoint(), nullptr);
  EXPECT_EQ(bot.LastWaypoint(), -1);

  const BotCharacter defaults;
  EXPECT_EQ(defaults.recalcTime, 1.0f);
  EXPECT_EQ(defaults.targetFuelProbability, 0.5f);
  EXPECT_EQ(defaults.recalcInvalidTargetProbability, 0.5f);
  EXPECT_EQ(defaults.skipWaypointsProbability, 0.5f);
  EXPECT_EQ(defaults.checkForwardFuelMaxDistance, 1.0f);
  EXPECT_EQ(defaults.checkWayFuelMinDistance, 1.0f);
  EXPECT_EQ(defaults.checkWayFuelMaxAngle, 10.0f);
  EXPECT_EQ(defaults.checkWayFuelMaxDeviationDistance, 2.0f);
  EXPECT_EQ(defaults.TargetPosition(), glm::vec2(0.0f));
  EXPECT_FALSE(defaults.TargetingFuel());

  try {
    database.Load<engine::Template>("bad.json");
    FAIL() << "loaded";
  } catch (const engine::AssetError& error) {
    EXPECT_STREQ(error.what(),
                 "AssetDatabase::Load(): bad.json: root.components[0]: field 'targetFuelProbability': 2 is not a "
                 "chance in [0, 1]");
  }
}

}  // namespace
}  // namespace game
