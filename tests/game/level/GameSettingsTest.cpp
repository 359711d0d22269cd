/*
 * Checks how a game settings picks the level settings for a level number and how it fails when it
 * has none to give. Most tests build the entry list in memory, where a level settings is named
 * after its start level, so a lookup's answer can be compared as text. The lookup sorts the stored
 * list in place, so tests that read the order back must look something up first. The last two
 * tests go through an asset database instead, one on JSON in a scratch folder and one on the
 * shipped assets.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/RegisterAnimTypes.h"
#include "engine/core/Errors.h"
#include "engine/core/Random.h"
#include "engine/data/AssetDatabase.h"
#include "engine/nav/RegisterNavTypes.h"
#include "engine/physics/RegisterPhysicsTypes.h"
#include "engine/render/RegisterRenderTypes.h"
#include "game/data/RegisterPlayerDataTypes.h"
#include "game/level/GameSettings.h"
#include "game/level/ItemSettings.h"
#include "game/level/LevelSettings.h"
#include "game/level/RegisterLevelTypes.h"
#include "game/race/RegisterGameTypes.h"
#include "game/race/RegisterRaceTypes.h"
#include "game/racers/RegisterRacerTypes.h"
#include "game/ui/RegisterUiTypes.h"
#include "tests/engine/data/DataTestTypes.h"
#include "tests/support/ScratchFolder.h"

namespace game {
namespace {

using Entry = GameSettings::LevelSettingsParameters;

// The lambda runs once, on the first call, so the tests that share this registry register the
// types a single time. It suffices for the scratch assets below, whose templates have empty roots
// and so name no components.
engine::TypeRegistry& Registry() {
  static engine::TypeRegistry registry = [] {
    engine::TypeRegistry made;
    engine::RegisterDataTypes(made);
    RegisterLevelTypes(made);
    return made;
  }();
  return registry;
}

// Every type the shipped assets name: their level settings hold segment templates full of the game's components.
engine::TypeRegistry& ShippedRegistry() {
  static engine::TypeRegistry registry = [] {
    engine::TypeRegistry made;
    RegisterGameTypes(made);
    return made;
  }();
  return registry;
}

// A game settings whose entries are stored in the given order, each with a level settings named after its start
// level ("L5"), or without settings where the start level is listed in `withoutSettings`.
class Levels {
 public:
  // Levels({10, 4, 0, 7}, {4}) makes settings L10, L0 and L7 and leaves the entry for 4 with null
  // settings. A start level listed twice would get two settings of the same name.
  explicit Levels(const std::vector<int>& storedStartLevels, const std::vector<int>& withoutSettings = {}) {
    std::vector<Entry> entries;
    for (int start : storedStartLevels) {
      Entry entry;
      entry.startLevel = start;
      if (std::find(withoutSettings.begin(), withoutSettings.end(), start) == withoutSettings.end()) {
        kinds_.push_back(std::make_unique<LevelSettings>());
        kinds_.back()->SetName(fmt::format("L{}", start));
        entry.settings = kinds_.back().get();
      }
      entries.push_back(entry);
    }
    settings.SetName("game");
    settings.SetLevelsSettings(std::move(entries));
  }

  // The name of the settings the lookup returns.
  std::string Lookup(int level) { return settings.GetLevelSettings(level)->Name(); }

  GameSettings settings;

 private:
  // Owns the settings the entries refer to, so a Levels has to stay alive while its lookup results
  // are used.
  std::vector<std::unique_ptr<LevelSettings>> kinds_;
};

struct LookupCase {
  std::vector<int> stored;  // start levels in stored order
  int level;
  const char* expected;
};

class GameSettingsLookupTest : public testing::TestWithParam<LookupCase> {};

// Each case builds its own list, so its one lookup is also the one that has to sort.
TEST_P(GameSettingsLookupTest, TheGreatestStartLevelNotAboveTheLevelApplies) {
  Levels levels(GetParam().stored);
  EXPECT_EQ(levels.Lookup(GetParam().level), GetParam().expected);
}

// With {10, 0, 5} stored, level 7 is looked up in 0, 5, 10: 5 is the last start not above it,
// giving L5. Level -1 lies below them all and falls back to the first entry, L0. INT_MIN and
// INT_MAX would expose arithmetic on the level that overflows.
INSTANTIATE_TEST_SUITE_P(Cases, GameSettingsLookupTest,
                         testing::Values(
                             // Start levels 0, 5, 10 stored sorted and unsorted.
                             LookupCase{{0, 5, 10}, 0, "L0"}, LookupCase{{0, 5, 10}, 4, "L0"},
                             LookupCase{{0, 5, 10}, 5, "L5"}, LookupCase{{0, 5, 10}, 9, "L5"},
                             LookupCase{{0, 5, 10}, 10, "L10"}, LookupCase{{0, 5, 10}, 11, "L10"},
                             LookupCase{{0, 5, 10}, 1000, "L10"}, LookupCase{{0, 5, 10}, INT_MAX, "L10"},
                             LookupCase{{0, 5, 10}, -1, "L0"}, LookupCase{{0, 5, 10}, INT_MIN, "L0"},
                             LookupCase{{10, 0, 5}, 4, "L0"}, LookupCase{{10, 0, 5}, 5, "L5"},
                             LookupCase{{10, 0, 5}, 7, "L5"}, LookupCase{{10, 0, 5}, 12, "L10"},
                             LookupCase{{5, 10, 0}, 0, "L0"}, LookupCase{{5, 10, 0}, 10, "L10"},
                             // A first start level above 0: the levels below it get the first entry.
                             LookupCase{{3, 8}, 0, "L3"}, LookupCase{{8, 3}, 2, "L3"}, LookupCase{{8, 3}, 8, "L8"},
                             // One entry serves every level.
                             LookupCase{{0}, -5, "L0"}, LookupCase{{0}, 0, "L0"}, LookupCase{{0}, 99999, "L0"}));

// Entry 4 has no settings, so it goes behind 10 although its start level is lower: the order
// becomes 0, 7, 10, 4. Level 8 then finds 7.
TEST(GameSettingsTest, TheFirstLookupSortsTheListInPlaceWithEntriesWithoutSettingsLast) {
  Levels levels({10, 4, 0, 7}, {4});
  EXPECT_EQ(levels.Lookup(8), "L7");
  std::vector<int> order;
  for (const Entry& entry : levels.settings.LevelsSettings()) order.push_back(entry.startLevel);
  EXPECT_EQ(order, (std::vector<int>{0, 7, 10, 4}));
  EXPECT_EQ(levels.settings.LevelsSettings().back().settings, nullptr);
}

TEST(GameSettingsTest, EntriesWithoutSettingsAreLeftOutOfTheSearch) {
  // Sorted: 0, 7, then 4 without settings. Searching all three start levels would see 0, 7, 4, out of order.
  Levels levels({4, 7, 0}, {4});
  // Levels 4 to 6 reach the start level of the entry without settings and still get L0, the
  // nearest one below that has settings.
  for (int level : {0, 3, 4, 5, 6}) EXPECT_EQ(levels.Lookup(level), "L0") << level;
  for (int level : {7, 8, 500}) EXPECT_EQ(levels.Lookup(level), "L7") << level;
}

// The first lookup has already sorted {0, 5}. The new list is {6, 0, 5}, out of order again, so
// finding `late` for 6 and L5 for 5 needs a second sort.
TEST(GameSettingsTest, AnEditedListIsSortedAgainByTheNextLookup) {
  Levels levels({0, 5});
  EXPECT_EQ(levels.Lookup(6), "L5");
  LevelSettings late;
  late.SetName("late");
  std::vector<Entry> edited = levels.settings.LevelsSettings();
  edited.insert(edited.begin(), Entry{6, engine::Ref<LevelSettings>(late)});
  levels.settings.SetLevelsSettings(edited);
  EXPECT_EQ(levels.Lookup(6), "late");
  EXPECT_EQ(levels.Lookup(5), "L5");
}

TEST(GameSettingsTest, TheLookupDrawsNoRandomNumbers) {
  // Stored out of order, so the sort falls between the two readings of the generator's state.
  Levels levels({10, 0, 5});
  engine::Random::InitState(77);
  const auto before = engine::Random::GetState();
  for (int level : {0, 5, 12, -3}) levels.Lookup(level);
  EXPECT_EQ(engine::Random::GetState(), before);
}

struct FailureCase {
  const char* label;
  std::vector<int> stored;
  std::vector<int> withoutSettings;
  bool outOfRange;  // else InvalidOperationError
  const char* message;
};

class GameSettingsFailureTest : public testing::TestWithParam<FailureCase> {};

// The two error types have separate catch blocks, so a right message on the wrong type still fails
// through the flag.
TEST_P(GameSettingsFailureTest, NamesTheAssetAndTheProblem) {
  Levels levels(GetParam().stored, GetParam().withoutSettings);
  try {
    levels.Lookup(0);
    FAIL() << "no error";
  } catch (const engine::IndexOutOfRangeError& error) {
    EXPECT_TRUE(GetParam().outOfRange);
    EXPECT_STREQ(error.what(), GetParam().message);
  } catch (const engine::InvalidOperationError& error) {
    EXPECT_FALSE(GetParam().outOfRange);
    EXPECT_STREQ(error.what(), GetParam().message);
  }
}

// An empty list and a list with entries but no settings are told apart: the first is an index
// error, the second an invalid operation.
INSTANTIATE_TEST_SUITE_P(
    Cases, GameSettingsFailureTest,
    testing::Values(
        FailureCase{"Empty", {}, {}, true, "GameSettings::GetLevelSettings(): game: levelsSettings is empty"},
        FailureCase{"NoSettings",
                    {0, 3},
                    {0, 3},
                    false,
                    "GameSettings::GetLevelSettings(): game: no entry of levelsSettings has its settings"}),
    [](const auto& info) { return std::string(info.param.label); });

// The harder level is stored first although it starts later, so the loaded list also needs
// sorting. Levels 3 and 4 lie on either side of its start.
TEST(GameSettingsTest, ReadsTheLevelAndItemSettingsFromDesignerData) {
  testsupport::ScratchFolder folder;
  folder.Write("segments/a.json", R"({"type": "Template", "root": {}})");
  folder.Write("segments/b.json", R"({"type": "Template", "root": {}})");
  folder.Write("levels/hard.json", R"({"type": "LevelSettings", "segmentsNumber": 3, "tutorial": "None",
      "segmentsTemplates": [{"asset": "segments/a.json"}, {"asset": "segments/b.json"}],
      "specificSegmentsTemplates": [{"index": 2, "template": {"asset": "segments/b.json"}}]})");
  folder.Write("levels/easy.json", R"({"type": "LevelSettings", "segmentsNumber": 1})");
  folder.Write("game.json", R"({"type": "GameSettings", "levelsSettings": [
      {"startLevel": 4, "settings": {"asset": "levels/hard.json"}},
      {"startLevel": 0, "settings": {"asset": "levels/easy.json"}}]})");
  folder.Write("coins.json", R"({"type": "ItemSettings", "id": 7, "itemType": "Currency", "itemName": "Coins"})");
  engine::AssetDatabase database(folder.Path(), Registry());

  engine::Ref<GameSettings> game = database.Load<GameSettings>("game.json");
  EXPECT_EQ(game->GetLevelSettings(3)->AssetPath(), "levels/easy.json");
  engine::Ref<LevelSettings> hard = game->GetLevelSettings(4);
  EXPECT_EQ(hard->AssetPath(), "levels/hard.json");
  EXPECT_EQ(hard->segmentsNumber, 3);
  EXPECT_EQ(hard->tutorial, TutorialType::None);
  // ASSERT stops the test here on a wrong size, before the indexing below could run past the end.
  ASSERT_EQ(hard->segmentsTemplates.size(), 2u);
  EXPECT_EQ(hard->segmentsTemplates[1]->AssetPath(), "segments/b.json");
  ASSERT_EQ(hard->specificSegmentsTemplates.size(), 1u);
  EXPECT_EQ(hard->specificSegmentsTemplates[0].index, 2);
  // The JSON key is `template`, a C++ keyword, hence the underscore in the member.
  EXPECT_EQ(hard->specificSegmentsTemplates[0].template_->AssetPath(), "segments/b.json");

  engine::Ref<ItemSettings> coins = database.Load<ItemSettings>("coins.json");
  EXPECT_EQ(coins->id, 7);
  // Filled from the key `itemType`; the key `type` names the kind of asset.
  EXPECT_EQ(coins->type, ItemSettings::Type::Currency);
  EXPECT_EQ(coins->itemName, "Coins");
}

TEST(GameSettingsTest, TheShippedGameSettingsHaveAKindForEveryLevelAndTheCoinItem) {
  engine::AssetDatabase database(JETSTACK_SOURCE_ASSETS, ShippedRegistry());
  engine::Ref<GameSettings> game = database.Load<GameSettings>("settings/game-settings.json");
  ASSERT_GE(game->LevelsSettings().size(), 2u);
  std::vector<std::string> kinds;
  for (int level : {0, 1000}) kinds.push_back(game->GetLevelSettings(level)->AssetPath());
  EXPECT_NE(kinds[0], kinds[1]) << "the first levels and the endless ones are different kinds";
  for (const Entry& entry : game->LevelsSettings()) EXPECT_NE(entry.settings, nullptr) << entry.startLevel;
  // Holds because the lookups above have sorted the list; the file itself may store the entries in
  // another order.
  EXPECT_EQ(game->LevelsSettings().front().startLevel, 0);

  EXPECT_EQ(database.Load<ItemSettings>("items/coins.json")->type, ItemSettings::Type::Currency);
}

}  // namespace
}  // namespace game
