#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "engine/anim/RegisterAnimTypes.h"
#include "engine/anim/TweenComponent.h"
#include "engine/core/Engine.h"
#include "engine/core/MathUtils.h"
#include "engine/data/AssetDatabase.h"
#include "engine/data/Instantiate.h"
#include "engine/data/PreferenceStore.h"
#include "engine/data/Template.h"
#include "engine/data/TypeRegistry.h"
#include "engine/nav/RegisterNavTypes.h"
#include "engine/physics/RegisterPhysicsTypes.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/RegisterRenderTypes.h"
#include "engine/render/Screen.h"
#include "engine/ui/PointerEventData.h"
#include "engine/ui/RegisterUiTypes.h"
#include "game/data/Inventory.h"
#include "game/data/Persistence.h"
#include "game/data/RegisterPlayerDataTypes.h"
#include "game/helpers/SingletonHelper.h"
#include "game/level/Course.h"
#include "game/level/Goal.h"
#include "game/level/MovingObject.h"
#include "game/level/RegisterLevelTypes.h"
#include "game/level/Waypoint.h"
#include "game/race/GameplayManager.h"
#include "game/race/MainManager.h"
#include "game/race/RegisterGameTypes.h"
#include "game/race/RegisterRaceTypes.h"
#include "game/racers/BotCharacter.h"
#include "game/racers/Fuel.h"
#include "game/racers/HumanCharacter.h"
#include "game/racers/Jetpack.h"
#include "game/racers/RegisterRacerTypes.h"
#include "game/ui/RegisterUiTypes.h"
#include "game/ui/UIManager.h"
#include "tests/engine/data/DataTestTypes.h"
#include "tests/support/ReportCapture.h"
#include "tests/support/ScratchFolder.h"

namespace game {
namespace {

using engine::SceneObject;

constexpr double kStep = 0.02;      // s; one physics step per frame
constexpr double kRaceLimit = 120;  // s of game time a race may take at most
constexpr const char* kScene = "scenes/game.json";

// The shipped game scene loaded from the source tree's assets into a headless engine, its first frame run (the
// first reset, at the saved level 0 of a fresh install).
class ShippedGameTest : public testing::Test {
 protected:
  ShippedGameTest() {
    Inventory::ClearAll();
    Persistence::SetPreferenceStore(&store);
    RegisterGameTypes(registry);
    SceneHelpers::SingletonHelper::RegisterHook();
    engine::LoadScene(engine, database.Load<engine::Template>(kScene));
    engine.RunFrame(kStep);
    manager = GameplayManager::Instance().Get();
  }
  ~ShippedGameTest() override {
    EXPECT_EQ(errors.lines, std::vector<std::string>{}) << "errors reported while the scene ran";
    Persistence::SetPreferenceStore(nullptr);
    Inventory::ClearAll();
  }

  // The first level from `from` on whose segment is named `segment`; -1 when none of the next 100 is.
  int FindLevel(int from, const std::string& segment) {
    for (int level = from; level < from + 100; ++level) {
      BuildLevel(level);
      if (Segment().Name() == segment) return level;
    }
    return -1;
  }
  void BuildLevel(int level) {
    MainManager::Instance()->SetCurrentLevel(level);
    manager->ResetGame();
    engine.RunFrame(kStep);
  }
  SceneObject& Segment() const { return *manager->CurrentLevelSegmentObject(); }
  std::vector<BotCharacter*> Bots() const {
    std::vector<BotCharacter*> bots;
    Segment().GetComponentsInChildren<BotCharacter>(bots);
    return bots;
  }
  glm::vec3 GoalPosition() const {
    return Segment().GetComponentInChildren<Goal>()->GetSceneObject().GetTransform().Position();
  }
  static glm::vec3 Where(const Character& racer) { return racer.GetSceneObject().GetTransform().Position(); }
  // A racer that has stopped on the goal line (a finished racer stops where it touched it).
  bool AtGoal(const Character& racer) const {
    const glm::vec3 p = Where(racer), goal = GoalPosition();
    return !racer.moving && std::abs(p.z - goal.z) < 2 && std::abs(p.y - goal.y) < 2;
  }

  testsupport::ReportCapture errors;
  testsupport::ScratchFolder scratch;
  engine::PreferenceStore store{scratch.Path() / "prefs.json"};
  engine::TypeRegistry registry;
  engine::AssetDatabase database{JETSTACK_SOURCE_ASSETS, registry};
  engine::Engine engine;
  GameplayManager* manager = nullptr;
};

// Drives the player's racer as a finger would: one press, then drags that ask for the heading to the next
// waypoint ahead (passed once the racer is level with it), and to the goal after the last one.
class WaypointDrag {
 public:
  WaypointDrag(GameplayManager& manager, const engine::Engine& engine, const glm::vec3& goal)
      : manager(manager),
        height(static_cast<float>(engine.FindSystem<engine::Screen>() != nullptr
                                      ? engine.FindSystem<engine::Screen>()->Height()
                                      : engine::Screen::kDefaultHeight)) {
    for (const engine::Ref<Waypoint>& waypoint : manager.CurrentCourse()->Waypoints()) {
      targets.push_back(waypoint->GetSceneObject().GetTransform().Position());
    }
    targets.push_back(goal);
    touch.pressPosition = touch.position = {540, 600};
    manager.OnPointerDown(touch);
    pressHeading = engine::RotationToHeading(manager.player->GetSceneObject().GetTransform().Rotation());
  }
  void Steer() {
    const HumanCharacter& racer = *manager.player;
    const glm::vec3 p = racer.GetSceneObject().GetTransform().Position();
    while (next + 1 < targets.size() && p.z > targets[next].z - 0.5f) ++next;
    float turn = Character::AngleFromDirection(targets[next] - p) - pressHeading;
    turn = std::remainder(turn, 360.0f);
    touch.position.x = touch.pressPosition.x + turn * height / racer.dragSensibility;
    manager.OnDrag(touch);
  }

 private:
  GameplayManager& manager;
  float height;
  std::vector<glm::vec3> targets;
  std::size_t next = 0;
  engine::PointerEventData touch;
  float pressHeading = 0;
};

struct SegmentCase {
  int from;             // the first level of the kind
  const char* segment;  // the root name of the segment template
};

class ShippedSegmentTest : public ShippedGameTest, public testing::WithParamInterface<SegmentCase> {};

// Every segment of both kinds is won by a racer following the waypoints and taking the cans on their line, in
// 15 to 40 s; the computer racers steer on their own and at least one of them reaches the goal too.
TEST_P(ShippedSegmentTest, ThePlayerFollowingTheWaypointsWinsAndAComputerRacerReachesTheGoal) {
  const int level = FindLevel(GetParam().from, GetParam().segment);
  ASSERT_GE(level, 0) << "no level builds " << GetParam().segment;
  const std::vector<BotCharacter*> bots = Bots();
  ASSERT_GE(bots.size(), 2u);
  manager->StartGame();
  const double start = engine.Time();
  WaypointDrag finger(*manager, engine, GoalPosition());
  double finish = -1;
  const auto botAtGoal = [&] {
    for (const BotCharacter* bot : bots) {
      if (AtGoal(*bot)) return true;
    }
    return false;
  };
  while (engine.Time() - start < kRaceLimit && (finish < 0 || !botAtGoal())) {
    if (manager->Running()) finger.Steer();
    engine.RunFrame(kStep);
    if (finish < 0 && !manager->Running()) finish = engine.Time() - start;
  }
  EXPECT_EQ(MainManager::Instance()->CurrentLevel(), level + 1) << "the player did not win";
  EXPECT_TRUE(AtGoal(*manager->player));
  EXPECT_GT(finish, 15);
  EXPECT_LT(finish, 40);
  EXPECT_TRUE(botAtGoal()) << "no computer racer reached the goal in " << kRaceLimit << " s";
}

// The gaps take fuel: with the segment's cans gone the player's racer, steered the same way, falls into the first
// gap and loses the race.
TEST_P(ShippedSegmentTest, WithoutTheCansThePlayerFallsIntoTheFirstGap) {
  const int level = FindLevel(GetParam().from, GetParam().segment);
  ASSERT_GE(level, 0) << "no level builds " << GetParam().segment;
  std::vector<Fuel*> cans;
  Segment().GetComponentsInChildren<Fuel>(cans);
  ASSERT_FALSE(cans.empty());
  for (Fuel* can : cans) engine.DestroyImmediate(can->GetSceneObject());
  manager->StartGame();
  const double start = engine.Time();
  WaypointDrag finger(*manager, engine, GoalPosition());
  while (engine.Time() - start < kRaceLimit && manager->Running()) {
    finger.Steer();
    engine.RunFrame(kStep);
  }
  EXPECT_FALSE(manager->Running());
  EXPECT_EQ(MainManager::Instance()->CurrentLevel(), level) << "won without fuel";
  EXPECT_LT(Where(*manager->player).z, 60) << "crossed the first gap without fuel";
}

INSTANTIATE_TEST_SUITE_P(Kinds, ShippedSegmentTest,
                         testing::Values(SegmentCase{0, "StraightHops"}, SegmentCase{0, "ThreeHops"},
                                         SegmentCase{5, "LongGaps"}, SegmentCase{5, "DoglegDrop"},
                                         SegmentCase{5, "GuardYard"}),
                         [](const testing::TestParamInfo<SegmentCase>& info) {
                           return std::string(info.param.segment);
                         });

struct ObstacleCase {
  int from;              // the first level of the kind
  const char* segment;   // the root name of the segment template
  const char* obstacle;  // the moving obstacle's object, a child of the segment's root
  glm::vec3 inTheWay;    // a point on the obstacle's way, on the ground
};

class ShippedObstacleTest : public ShippedGameTest, public testing::WithParamInterface<ObstacleCase> {};

// Each segment's moving obstacle keeps moving and comes round to a racer standing on its way; it pushes the racer
// aside rather than passing through it, and half a second after it first touched it the racer is still on the
// ground: a racer slow to get out of the way is knocked, not thrown off the course.
TEST_P(ShippedObstacleTest, TheObstacleKnocksARacerStandingInItsWayAside) {
  const ObstacleCase& param = GetParam();
  const int level = FindLevel(param.from, param.segment);
  ASSERT_GE(level, 0) << "no level builds " << param.segment;
  const engine::Transform* obstacle = Segment().GetTransform().Find(param.obstacle);
  ASSERT_NE(obstacle, nullptr);
  ASSERT_NE(obstacle->GetSceneObject().GetComponent<MovingObject>(), nullptr);
  HumanCharacter& player = *manager->player;
  player.ResetState(param.inTheWay, 0);
  const glm::vec3 obstacleStart = obstacle->Position();
  float obstacleTravel = 0, pushed = 0;
  int touched = -1;
  for (int step = 0; step < 250; ++step) {  // 5 s: more than a whole cycle of each of them
    engine.RunFrame(kStep);
    obstacleTravel = std::max(obstacleTravel, glm::length(obstacle->Position() - obstacleStart));
    const glm::vec3 offset = Where(player) - param.inTheWay;
    pushed = std::max(pushed, std::hypot(offset.x, offset.z));
    if (touched < 0 && pushed > 0.05f) touched = step;
    if (touched >= 0 && step == touched + 25) break;
  }
  EXPECT_GT(obstacleTravel, 2.0f) << param.obstacle << " does not move";
  ASSERT_GE(touched, 0) << param.obstacle << " never reached the racer";
  EXPECT_GT(pushed, 0.5f) << param.obstacle << " went through the racer";
  EXPECT_GT(Where(player).y, -0.2f) << param.obstacle << " pushed the racer off the ground";
}

INSTANTIATE_TEST_SUITE_P(Segments, ShippedObstacleTest,
                         testing::Values(ObstacleCase{0, "StraightHops", "Sweeper", {5, 0, 92}},
                                         ObstacleCase{0, "ThreeHops", "Rounder", {0, 0, 99.5f}},
                                         ObstacleCase{5, "LongGaps", "Shuttle", {0, 0, 85}},
                                         ObstacleCase{5, "DoglegDrop", "Rounder", {10.5f, 0, 88.5f}}),
                         [](const testing::TestParamInfo<ObstacleCase>& info) {
                           return std::string(info.param.segment);
                         });

// The guard walks on the yard's navigation mesh from its corner to its post behind the far wall: through the lane
// between the two walls' ends, since the straight line runs into both, and it stops there; moved off its post, it
// walks back.
TEST_F(ShippedGameTest, TheGuardWalksRoundTheWallsToItsPostAndBackAfterAKnock) {
  const int level = FindLevel(5, "GuardYard");
  ASSERT_GE(level, 0);
  const engine::Transform* guard = Segment().GetTransform().Find("Guard");
  ASSERT_NE(guard, nullptr);
  const glm::vec2 post{5, 96};
  const auto toPost = [&] { return glm::length(glm::vec2(guard->Position().x, guard->Position().z) - post); };
  bool inTheLane = false;
  double arrival = -1;
  for (int step = 0; step < 1500 && arrival < 0; ++step) {  // 30 s; the way is about 26 units at 1.6 units/s
    engine.RunFrame(kStep);
    const glm::vec3 p = guard->Position();
    inTheLane = inTheLane || (p.z > 81 && p.z < 89 && std::abs(p.x) < 1.5f);
    if (toPost() < 0.5f) arrival = step * kStep;
  }
  EXPECT_TRUE(inTheLane) << "the guard never walked the lane between the walls";
  ASSERT_GT(arrival, 10) << "the guard is at " << toPost() << " from its post";
  for (int step = 0; step < 100; ++step) engine.RunFrame(kStep);
  EXPECT_LT(toPost(), 0.5f) << "the guard left its post";
  EXPECT_NEAR(guard->Position().y, 0, 0.1f);

  // Knocked into the lane, it plans anew and walks back round the east wall's end.
  engine::Rigidbody& body = *guard->GetSceneObject().GetComponent<engine::Rigidbody>();
  body.SetPosition({0, 0, 85});
  body.SetVelocity({0, 0, 0});
  bool back = false;
  for (int step = 0; step < 750 && !back; ++step) {  // 15 s; the way back is about 12 units
    engine.RunFrame(kStep);
    back = toPost() < 0.5f;
  }
  EXPECT_TRUE(back) << "the guard is at " << toPost() << " from its post";
}

// A can lying on the course turns and bobs; once a racer takes it, its idle motion is gone from it.
TEST_F(ShippedGameTest, ACanOnTheCourseTurnsAndBobsUntilARacerTakesIt) {
  std::vector<Fuel*> cans;
  Segment().GetComponentsInChildren<Fuel>(cans);
  ASSERT_FALSE(cans.empty());
  const engine::Transform* model = cans.front()->GetSceneObject().GetTransform().Find("Model");
  ASSERT_NE(model, nullptr);
  for (int step = 0; step < 20; ++step) engine.RunFrame(kStep);  // 0.4 s: a quarter of a bob, a sixth of a turn
  EXPECT_GT(model->LocalPosition().y, 0.01f);
  EXPECT_LE(model->LocalPosition().y, 0.15f + 1e-4f);
  EXPECT_LT(std::abs(model->LocalRotation().w), 0.999f) << "the can does not turn";

  manager->StartGame();
  WaypointDrag finger(*manager, engine, GoalPosition());
  const Jetpack& pack = *manager->player->GetComponentInChildren<Jetpack>();
  for (int step = 0; step < 500 && pack.FuelCans().empty(); ++step) {
    finger.Steer();
    engine.RunFrame(kStep);
  }
  ASSERT_FALSE(pack.FuelCans().empty()) << "the racer took no can";
  std::vector<engine::TweenComponent*> tweens;
  pack.FuelCans().front()->GetSceneObject().GetComponentsInChildren<engine::TweenComponent>(tweens, true);
  EXPECT_TRUE(tweens.empty()) << "a carried can still moves on its own";
}

// The player's racer without fuel, run into the side of the ground beyond a gap below its top: with friction 0 it
// slides down the wall and falls out of the race instead of hanging on it.
TEST_F(ShippedGameTest, ARacerPressedAgainstAWallSlidesDownIt) {
  const int level = FindLevel(0, "StraightHops");
  ASSERT_GE(level, 0);
  manager->StartGame();
  HumanCharacter& player = *manager->player;
  // The gap runs from z = 40 to 54; the far ground's side faces the racer there, its top at y = 0.
  player.ResetState({0, -1.5f, 52}, 0);
  player.OnGameStart();
  float nearest = 0;
  bool pressed = false;
  for (int step = 0; step < 50; ++step) {  // 1 s: long before a free fall of 10 units ends
    engine.RunFrame(kStep);
    nearest = std::max(nearest, Where(player).z);
    pressed = pressed || Where(player).z > 53.5f;
  }
  EXPECT_TRUE(pressed) << "the racer never reached the wall: " << nearest;
  EXPECT_LT(Where(player).y, -1.5f - 3) << "the racer hangs on the wall";
  for (int step = 0; step < 100 && manager->Running(); ++step) engine.RunFrame(kStep);
  EXPECT_FALSE(manager->Running()) << "the racer did not fall out of the race";
  EXPECT_EQ(MainManager::Instance()->CurrentLevel(), level) << "a fall is no win";
}

}  // namespace
}  // namespace game
