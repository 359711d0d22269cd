#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "engine/anim/RegisterAnimTypes.h"
#include "engine/core/Engine.h"
#include "engine/core/MathUtils.h"
#include "engine/data/AssetDatabase.h"
#include "engine/data/Instantiate.h"
#include "engine/data/PreferenceStore.h"
#include "engine/data/Template.h"
#include "engine/data/TypeRegistry.h"
#include "engine/physics/RegisterPhysicsTypes.h"
#include "engine/render/RegisterRenderTypes.h"
#include "engine/render/Screen.h"
#include "game/data/Inventory.h"
#include "game/data/Persistence.h"
#include "game/data/RegisterPlayerDataTypes.h"
#include "game/helpers/SingletonHelper.h"
#include "game/level/Course.h"
#include "game/level/Goal.h"
#include "game/level/RegisterLevelTypes.h"
#include "game/level/Waypoint.h"
#include "game/race/GameplayManager.h"
#include "game/race/MainManager.h"
#include "game/race/RegisterRaceTypes.h"
#include "game/racers/BotCharacter.h"
#include "game/racers/Fuel.h"
#include "game/racers/HumanCharacter.h"
#include "game/racers/Jetpack.h"
#include "game/racers/RegisterRacerTypes.h"
#include "game/ui/PointerEventData.h"
#include "game/ui/RegisterUiTypes.h"
#include "game/ui/UIManager.h"
#include "tests/engine/data/DataTestTypes.h"
#include "tests/support/ReportCapture.h"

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
    engine::RegisterDataTypes(registry);
    engine::RegisterPhysicsTypes(registry);
    engine::RegisterAnimTypes(registry);
    engine::RegisterRenderTypes(registry);
    RegisterLevelTypes(registry);
    RegisterPlayerDataTypes(registry);
    RegisterRaceTypes(registry);
    RegisterRacerTypes(registry);
    RegisterUiTypes(registry);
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
  datatest::ScratchFolder scratch;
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
  PointerEventData touch;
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
                                         SegmentCase{5, "LongGaps"}, SegmentCase{5, "DoglegDrop"}),
                         [](const testing::TestParamInfo<SegmentCase>& info) {
                           return std::string(info.param.segment);
                         });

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
