#include <gtest/gtest.h>

#include <string>

#include "engine/data/AssetDatabase.h"
#include "engine/data/PreferenceStore.h"
#include "game/data/Inventory.h"
#include "game/data/Persistence.h"
#include "game/race/Autopilot.h"
#include "game/race/GameplayManager.h"
#include "game/race/HeadlessGame.h"
#include "game/race/MainManager.h"
#include "game/race/RaceRunner.h"
#include "game/race/RaceStateHash.h"
#include "game/race/RegisterGameTypes.h"
#include "game/ui/MainScreen.h"
#include "game/ui/UIManager.h"
#include "tests/engine/data/DataTestTypes.h"
#include "tests/game/race/RaceAssets.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/ScratchFolder.h"

namespace game {
namespace {

// The end state of level 0 of the race assets run by the autopilot (RaceRunner::StateHash). It changes with
// anything that changes how the race goes: the racers' movement, the autopilot's steering, the computer racers'
// draws, the hash's own inputs.
constexpr const char* kGoldenHash = "caa344f2e0163944";

constexpr const char* kWonLevelZero = R"({"currentLevel":1,"vibrate":true,"inventoryIds":[],"inventoryAmounts":[]})";
constexpr const char* kLostLevelZero = R"({"currentLevel":0,"vibrate":true,"inventoryIds":[],"inventoryAmounts":[]})";

class RaceRunnerTest : public testing::Test {
 protected:
  RaceRunnerTest() {
    Inventory::ClearAll();
    game::RegisterGameTypes(registry);
    racetest::WriteRaceAssets(folder.Path());
  }
  ~RaceRunnerTest() override { Inventory::ClearAll(); }

  // One race in a fresh game on the preference file, the game gone before this returns.
  RaceResult RunOne(const RaceRunner::Settings& settings, std::int32_t level = -1) {
    engine::AssetDatabase assets(folder.Path(), registry);
    HeadlessGame game(assets, store, level);
    RaceRunner runner(game.Engine(), settings);
    return runner.RunRace();
  }
  std::string Saved() const { return store.GetString(Persistence::PreferenceKey, "(none)"); }

  testsupport::ScratchFolder folder;
  engine::TypeRegistry registry;
  engine::PreferenceStore store{folder.Path() / "prefs.json"};
};

struct OutcomeCase {
  const char* label;
  bool autopilot;
  double timeLimit;  // s
  RaceOutcome outcome;
  int fuelPicked;
  const char* saved;  // the saved record afterwards
};

class RaceOutcomeTest : public RaceRunnerTest, public testing::WithParamInterface<OutcomeCase> {};

// The autopilot takes both cans off the middle line and flies the gap; without input the racer runs straight into
// it. A race cut short by the time limit saves nothing.
TEST_P(RaceOutcomeTest, EndsAsThePlayerDrivesAndSavesTheRecordOfThatEnd) {
  const OutcomeCase& c = GetParam();
  RaceRunner::Settings settings;
  settings.autopilot = c.autopilot;
  settings.timeLimit = c.timeLimit;
  const RaceResult result = RunOne(settings);
  EXPECT_EQ(result.race, 1);
  EXPECT_EQ(result.level, 0);
  EXPECT_EQ(RaceOutcomeName(result.outcome), std::string(RaceOutcomeName(c.outcome)));
  EXPECT_EQ(result.fuelPicked, c.fuelPicked);
  EXPECT_GT(result.seconds, 0.0);
  EXPECT_LE(result.seconds, c.timeLimit);
  EXPECT_LE(result.botsFinished, 2);
  EXPECT_EQ(Saved(), c.saved);
}

INSTANTIATE_TEST_SUITE_P(Cases, RaceOutcomeTest,
                         testing::Values(OutcomeCase{"autopilot", true, 60, RaceOutcome::Won, 2, kWonLevelZero},
                                         OutcomeCase{"no_input", false, 60, RaceOutcome::Lost, 0, kLostLevelZero},
                                         OutcomeCase{"time_limit", true, 2, RaceOutcome::Timeout, 1, "(none)"}),
                         [](const testing::TestParamInfo<OutcomeCase>& info) { return std::string(info.param.label); });

TEST_F(RaceRunnerTest, AForcedLevelStillAdvancesTheSavedLevelWhichTheNextGameStartsAt) {
  RaceRunner::Settings settings;
  settings.autopilot = true;
  {
    engine::AssetDatabase assets(folder.Path(), registry);
    HeadlessGame game(assets, store, 4);
    RaceRunner runner(game.Engine(), settings);
    const RaceResult first = runner.RunRace();
    EXPECT_EQ(first.level, 4);
    ASSERT_EQ(first.outcome, RaceOutcome::Won);
    EXPECT_EQ(Saved(), R"({"currentLevel":5,"vibrate":true,"inventoryIds":[],"inventoryAmounts":[]})");
    const RaceResult second = runner.RunRace();
    EXPECT_EQ(second.race, 2);
    EXPECT_EQ(second.level, 4) << "the forced level is played again";
  }
  engine::AssetDatabase assets(folder.Path(), registry);
  HeadlessGame game(assets, store);
  EXPECT_EQ(MainManager::Instance()->CurrentLevel(), 5);
}

// A golden run: the same end state in every build and in two games one after the other in one process.
TEST_F(RaceRunnerTest, TheAutopilotsRaceOfLevelZeroEndsInThePinnedState) {
  RaceRunner::Settings settings;
  settings.autopilot = true;
  const RaceResult first = RunOne(settings, 0);
  const RaceResult second = RunOne(settings, 0);
  EXPECT_EQ(RaceStateHash::Hex(first.stateHash), kGoldenHash);
  EXPECT_EQ(RaceStateHash::Hex(second.stateHash), kGoldenHash);
  EXPECT_EQ(first.seconds, second.seconds);
}

// The steering runs before every frame of a race: it may not allocate, whatever the race allocates itself.
TEST_F(RaceRunnerTest, TheAutopilotsStepsAllocateNothing) {
  engine::AssetDatabase assets(folder.Path(), registry);
  HeadlessGame game(assets, store, 0);
  GameplayManager& manager = game.Gameplay();
  UIManager::Instance()->mainScreen->OnStartButtonClicked();
  Autopilot autopilot(manager);
  autopilot.Begin();
  std::size_t allocations = 0;
  int frames = 0;
  while (manager.Running() && frames < 3000) {
    const testsupport::AllocationScope scope;
    autopilot.Step();
    allocations += scope.Count();
    game.Engine().RunFrame(game.Engine().FixedDeltaTime());
    ++frames;
  }
  EXPECT_FALSE(manager.Running()) << "the race did not end";
  EXPECT_EQ(allocations, 0u) << "over " << frames << " frames";
}

TEST_F(RaceRunnerTest, ASceneWithoutTheManagersIsRefusedByName) {
  racetest::WriteFile(folder.Path(), "scenes/game.json", R"({"type": "Scene", "objects": [{"name": "Empty"}]})");
  engine::AssetDatabase assets(folder.Path(), registry);
  try {
    HeadlessGame game(assets, store);
    FAIL() << "loaded";
  } catch (const std::exception& error) {
    EXPECT_STREQ(error.what(), "HeadlessGame::HeadlessGame(): scenes/game.json: holds no GameplayManager");
  }
  EXPECT_EQ(Persistence::PreferenceStore(), nullptr);
}

struct HashCase {
  const char* label;
  void (*add)(RaceStateHash&);
  const char* hex;
};

class RaceStateHashTest : public testing::TestWithParam<HashCase> {};

// FNV-1a's published values, and numbers taken least significant byte first.
TEST_P(RaceStateHashTest, IsSixtyFourBitFnv1aOverTheBytesLeastSignificantFirst) {
  RaceStateHash hash;
  GetParam().add(hash);
  EXPECT_EQ(hash.Hex(), GetParam().hex);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RaceStateHashTest,
    testing::Values(HashCase{"nothing", [](RaceStateHash&) {}, "cbf29ce484222325"},
                    HashCase{"a", [](RaceStateHash& h) { h.AddByte('a'); }, "af63dc4c8601ec8c"},
                    HashCase{"foobar",
                             [](RaceStateHash& h) {
                               for (char c : std::string("foobar")) h.AddByte(static_cast<std::uint8_t>(c));
                             },
                             "85944171f73967e8"},
                    HashCase{"uint32_as_foob", [](RaceStateHash& h) { h.AddUInt32(0x626f6f66u); }, "dd120e790c2512af"},
                    HashCase{"float_bits_as_uint32", [](RaceStateHash& h) { h.AddFloat(1.0f); },  // 0x3f800000
                             "4b72477f9c5c2f98"},
                    HashCase{"minus_zero", [](RaceStateHash& h) { h.AddFloat(-0.0f); }, "4d24f67f9dcd3a75"}),
    [](const testing::TestParamInfo<HashCase>& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace game
