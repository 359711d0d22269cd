/*
 * Runs complete autopilot races and checks the progress they leave in the preference file. RunOne
 * builds a new store, asset database and game for each race, so a second call picks up the
 * progress the first one saved, while Saved reads the record back through a store of its own.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/data/AssetDatabase.h"
#include "engine/data/PreferenceStore.h"
#include "game/data/Inventory.h"
#include "game/data/Persistence.h"
#include "game/race/HeadlessGame.h"
#include "game/race/MainManager.h"
#include "game/race/RaceRunner.h"
#include "game/race/RegisterGameTypes.h"
#include "tests/engine/data/DataTestTypes.h"
#include "tests/game/race/RaceAssets.h"
#include "tests/support/ReportCapture.h"
#include "tests/support/ScratchFolder.h"

namespace game {
namespace {

// The shipped game scene and levels, raced as `jetstack race --autopilot` races them, with the progress in a fresh
// preference file.
class RaceRunTest : public testing::Test {
 protected:
  RaceRunTest() {
    // Static inventory amounts would otherwise show up in the saved record, which is compared as
    // an exact string.
    Inventory::ClearAll();
    game::RegisterGameTypes(registry);
  }
  ~RaceRunTest() override { Inventory::ClearAll(); }

  // One race in a fresh game, the file saved as the game leaves it.
  RaceResult RunOne(std::int32_t level) {
    // Locals are destroyed in reverse order, so the store and the assets outlive the game that
    // uses them.
    engine::PreferenceStore store(prefs.Path() / "prefs.json");
    engine::AssetDatabase assets(JETSTACK_SOURCE_ASSETS, registry);
    HeadlessGame game(assets, store, level);
    RaceRunner::Settings settings;
    settings.autopilot = true;
    RaceRunner runner(game.Engine(), settings);
    return runner.RunRace();
  }
  std::string Saved() const {
    const engine::PreferenceStore store(prefs.Path() / "prefs.json");
    // The fallback tells a missing record apart from an empty one.
    return store.GetString(Persistence::PreferenceKey, "(none)");
  }

  testsupport::ReportCapture reports;
  testsupport::ScratchFolder prefs;
  engine::TypeRegistry registry;
};

TEST_F(RaceRunTest, TheAutopilotWinsTheFirstLevelAndTheNextGameStartsAtTheSecond) {
  const RaceResult first = RunOne(0);
  EXPECT_EQ(first.level, 0);
  ASSERT_EQ(first.outcome, RaceOutcome::Won) << RaceOutcomeName(first.outcome) << " after " << first.seconds << " s";
  EXPECT_GT(first.fuelPicked, 0);
  EXPECT_EQ(Saved(), R"({"currentLevel":1,"vibrate":true,"inventoryIds":[],"inventoryAmounts":[]})");

  // With -1 no level is forced and the game takes the saved one, here 1.
  const RaceResult second = RunOne(-1);
  EXPECT_EQ(second.level, 1);
  // Either outcome is accepted: a win moves currentLevel from 1 to 2, a loss leaves it at 1.
  EXPECT_EQ(Saved(), second.outcome == RaceOutcome::Won
                         ? R"({"currentLevel":2,"vibrate":true,"inventoryIds":[],"inventoryAmounts":[]})"
                         : R"({"currentLevel":1,"vibrate":true,"inventoryIds":[],"inventoryAmounts":[]})");
  // The streamed message is evaluated only on failure, so front() is not called on an empty list.
  EXPECT_TRUE(reports.lines.empty()) << reports.lines.front();
}

}  // namespace
}  // namespace game
