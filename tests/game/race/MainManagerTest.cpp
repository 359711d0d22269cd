/*
 * Tests MainManager from creation to destruction: loading the player's record, handing out the
 * coin amount and animating later changes. The fixture builds a small scene in code, puts a
 * preference store behind Persistence, and records each notification of the coin value with its
 * frame number. A test normally stores a record, loads the scene, runs quarter-second frames and
 * compares the recorded list with exact frames and values. The record has to be stored before the
 * scene is loaded, because the manager reads it at creation. Persistence, Inventory and
 * HapticManager are reached through static calls, so the fixture resets them around each test.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/data/AssetDatabase.h"
#include "engine/data/Instantiate.h"
#include "engine/data/PreferenceStore.h"
#include "game/data/Inventory.h"
#include "game/data/LongVariable.h"
#include "game/data/Persistence.h"
#include "game/data/RegisterPlayerDataTypes.h"
#include "game/helpers/SingletonHelper.h"
#include "game/level/GameSettings.h"
#include "game/level/ItemSettings.h"
#include "game/level/RegisterLevelTypes.h"
#include "game/race/MainManager.h"
#include "game/race/RegisterRaceTypes.h"
#include "game/ui/HapticManager.h"
#include "tests/engine/data/DataTestTypes.h"
#include "tests/support/ReportCapture.h"
#include "tests/support/ScratchFolder.h"

namespace game {
namespace {

using engine::Engine;

// One notification of the coin value: the engine's frame count when it came and the value it
// carried. Comparing whole lists of these catches extra, missing and late sets as well as wrong
// values.
struct CoinSet {
  std::uint64_t frame;
  std::int64_t value;
  friend bool operator==(const CoinSet&, const CoinSet&) = default;
};

// GoogleTest finds this by argument-dependent lookup and uses it in failure messages instead of
// dumping raw bytes.
void PrintTo(const CoinSet& set, std::ostream* os) { *os << "frame " << set.frame << ": " << set.value; }

// Stands first in the scene, so its first-frame step runs before the manager's: what it sees is what the gameplay
// manager's first reset sees.
class FirstFrameProbe : public engine::Component {
 public:
  std::optional<std::int32_t> level;
  const GameSettings* settings = nullptr;

 private:
  void OnFirstFrame() override {
    // With no manager registered yet, level stays empty, which differs from any expected number
    // and so fails the test.
    if (MainManager* manager = MainManager::Instance().Get()) {
      level = manager->CurrentLevel();
      settings = manager->gameSettings.Get();
    }
  }
};

// The game scene's part that matters here: a probe, then the managers, with the coins as item 1, a coin value whose
// designer value is 77, and a preference store on a scratch file. Frames of a quarter second.
class MainManagerTest : public testing::Test {
 protected:
  static constexpr double kFrame = 0.25;  // s

  MainManagerTest() {
    SceneHelpers::SingletonHelper::RegisterHook();
    // Cleared here as well as in the destructor, so that amounts left behind by other tests in the
    // process can't leak in.
    Inventory::ClearAll();
    HapticManager::SetEnabled(true);
    Persistence::SetPreferenceStore(&store);
    coins.id = 1;
    // The 77 is set before subscribing, so it isn't recorded. It differs from the starting coin
    // amounts used here, so the manager has a real change to make even on a fresh install with 0
    // coins.
    coinValue.SetValue(77);
    coinValue.SubscribeOnChanged([this](std::int64_t value) { sets.push_back({engine.FrameCount(), value}); });
    engine.AddPhaseHook(Engine::Phase::Input, [this] {
      // The action is taken out of inFrame before it is called, so it runs in one frame only.
      if (inFrame) std::exchange(inFrame, nullptr)();
    });
  }
  ~MainManagerTest() override {
    // The store is a member and dies after this body, so Persistence must let go of its pointer
    // first.
    Persistence::SetPreferenceStore(nullptr);
    Inventory::ClearAll();
    HapticManager::SetEnabled(true);
  }

  void Store(const std::string& text) { store.SetString(Persistence::PreferenceKey, text); }

  MainManager& AddManager(const std::string& name) {
    MainManager& manager = engine.CreateObject(name).AddComponent<MainManager>();
    manager.gameSettings = &settings;
    manager.coinsItem = &coins;
    manager.animatedInventoryCoinsVariable = &coinValue;
    return manager;
  }
  // Every creation step of the scene runs here; no frame yet.
  void LoadScene(int managers = 1) {
    engine.LoadScene("game", [this, managers](Engine&) {
      probe = &engine.CreateObject("Probe").AddComponent<FirstFrameProbe>();
      // The captured count hides the member of the same name, hence this->managers. The probe is
      // created before this loop, which gives it the first place in the scene.
      for (int i = 0; i < managers; ++i) this->managers.push_back(&AddManager(i == 0 ? "Main" : "Main 2"));
    });
  }
  void Frames(int count) {
    for (int i = 0; i < count; ++i) engine.RunFrame(kFrame);
  }
  // Runs `action` in the next frame, before its frame steps, as game code would.
  void InNextFrame(std::function<void()> action) {
    inFrame = std::move(action);
    engine.RunFrame(kFrame);
  }
  // Returns the sets recorded so far and empties the list, so the next check sees only what came
  // after.
  std::vector<CoinSet> TakeSets() { return std::exchange(sets, {}); }

  // Members are destroyed in reverse order: the engine goes before the settings, item and coin
  // value that its managers point to, and before the store and folder.
  testsupport::ReportCapture reports;
  testsupport::ScratchFolder folder;
  engine::PreferenceStore store{folder.Path() / "prefs.json"};
  GameSettings settings;
  ItemSettings coins;
  LongVariable coinValue;
  Engine engine;
  FirstFrameProbe* probe = nullptr;
  std::vector<MainManager*> managers;
  std::vector<CoinSet> sets;
  std::function<void()> inFrame;
};

struct StartCase {
  const char* label;
  // nullopt stores nothing at all, which is the fresh install, as opposed to a record that is
  // present but empty.
  std::optional<std::string> stored;
  std::int32_t level;
  bool vibrate;
  std::int64_t coins;
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.label; }

class MainManagerStartTest : public MainManagerTest, public testing::WithParamInterface<StartCase> {};

TEST_P(MainManagerStartTest, LoadsAtCreationAndSetsTheCoinValueOnceBeforeTheFirstFrame) {
  const StartCase& c = GetParam();
  if (c.stored) Store(*c.stored);
  LoadScene();
  EXPECT_EQ(MainManager::Instance().Get(), managers[0]);
  EXPECT_EQ(managers[0]->CurrentLevel(), c.level);
  EXPECT_EQ(HapticManager::Enabled(), c.vibrate);
  EXPECT_EQ(Inventory::GetAmount(1), c.coins);
  // Loading fills the inventory but leaves the coin value alone; that set comes in frame 1.
  EXPECT_TRUE(sets.empty());

  // Six frames make 1.5 s, longer than the default animation of 1 s, so a glide from 77 would show
  // up as extra entries.
  Frames(6);
  EXPECT_EQ(probe->level, c.level) << "ready before any component's first frame";
  EXPECT_EQ(probe->settings, &settings);
  EXPECT_EQ(TakeSets(), (std::vector<CoinSet>{{1, c.coins}})) << "set directly, no glide";
  EXPECT_TRUE(reports.lines.empty());
}

// In the saved case ids and amounts pair up by index: item 7 has 3 and item 1 has 120. The coins
// stand second, so taking the first amount would give 3 and fail.
INSTANTIATE_TEST_SUITE_P(
    Cases, MainManagerStartTest,
    testing::Values(StartCase{"FreshInstall", std::nullopt, 0, true, 0},
                    StartCase{"Saved",
                              R"({"currentLevel":4,"vibrate":false,"inventoryIds":[7,1],"inventoryAmounts":[3,120]})",
                              4, false, 120}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(MainManagerTest, TheCoinValueGlidesToEachNewCoinAmountOnly) {
  Store(R"({"currentLevel":0,"vibrate":true,"inventoryIds":[1],"inventoryAmounts":[120]})");
  LoadScene();
  // Half a second is two frames of 0.25 s, so a glide has one value between its start and its
  // target.
  managers[0]->currencyAnimationDuration = 0.5f;
  Frames(1);
  // Drops the direct set of frame 1, leaving the glide alone in the next list.
  TakeSets();

  InNextFrame([] { Inventory::AddAmount(1, 10); });  // frame 2
  Frames(3);
  // t = 0, 0.5 (125), then the target.
  EXPECT_EQ(TakeSets(), (std::vector<CoinSet>{{2, 120}, {3, 125}, {4, 130}}));

  InNextFrame([] {
    Inventory::SetAmount(7, 5);    // another item
    Inventory::SetAmount(1, 130);  // no change: no event
  });
  Frames(3);
  EXPECT_TRUE(TakeSets().empty());
  EXPECT_TRUE(reports.lines.empty());
}

TEST_F(MainManagerTest, ASecondManagerLoadsNothingAndChangesNothingWhenDestroyed) {
  Store(R"({"currentLevel":4,"vibrate":false,"inventoryIds":[1],"inventoryAmounts":[120]})");
  LoadScene(2);
  MainManager& first = *managers[0];
  MainManager& second = *managers[1];
  EXPECT_EQ(MainManager::Instance().Get(), &first);
  // The store held level 4 when the second manager was created, so 0 shows that it did not read
  // the record.
  EXPECT_EQ(second.CurrentLevel(), 0);

  // One made later, with another record stored meanwhile, loads nothing either.
  Frames(1);
  Store(R"({"currentLevel":8,"vibrate":true,"inventoryIds":[1],"inventoryAmounts":[5]})");
  MainManager& late = AddManager("Main 3");
  EXPECT_EQ(MainManager::Instance().Get(), &first);
  EXPECT_EQ(first.CurrentLevel(), 4);
  // The newer record would have switched vibration on and set 5 coins; the old values show that
  // nothing was read from it.
  EXPECT_FALSE(HapticManager::Enabled());
  EXPECT_EQ(Inventory::GetAmount(1), 120);

  engine.Destroy(second.GetSceneObject());
  engine.Destroy(late.GetSceneObject());
  Frames(1);
  EXPECT_EQ(MainManager::Instance().Get(), &first);
  TakeSets();
  InNextFrame([] { Inventory::AddAmount(1, 10); });
  Frames(4);
  // The default duration of 1 s spans four frames. From 120 to 130 the steps are 120, 122.5, 125,
  // 127.5 and 130; the expected 122 and 128 fit rounding halves to the even number. A second
  // listener would add entries to this list.
  EXPECT_EQ(TakeSets(), (std::vector<CoinSet>{{3, 120}, {4, 122}, {5, 125}, {6, 128}, {7, 130}}))
      << "the first one still listens, and it alone";

  engine.Destroy(first.GetSceneObject());
  Frames(1);
  EXPECT_EQ(MainManager::Instance(), nullptr);
  // The amount still changes with no manager left, so a subscription that outlived its manager
  // would be called here.
  InNextFrame([] { Inventory::AddAmount(1, 10); });
  Frames(4);
  EXPECT_TRUE(TakeSets().empty()) << "unsubscribed at destruction";
  EXPECT_TRUE(reports.lines.empty());
}

TEST_F(MainManagerTest, AFailedLoadLeavesItRegisteredButDeafToTheInventory) {
  // Only vibrate has the wrong type; the level and the coin amount are well formed and are
  // expected to survive the failed load.
  const std::string text = R"({"currentLevel":5,"vibrate":"no","inventoryIds":[1],"inventoryAmounts":[40]})";
  Store(text);
  LoadScene();
  ASSERT_EQ(reports.lines.size(), 1u);
  EXPECT_EQ(reports.lines[0],
            R"(Main (MainManager): Persistence::Load(): "persistence": vibrate: not true or false; the text is kept )"
            R"(under "persistence.unreadable")");
  EXPECT_EQ(MainManager::Instance().Get(), managers[0]);
  EXPECT_EQ(managers[0]->CurrentLevel(), 5) << "what the record held usably is kept";
  EXPECT_EQ(store.GetString(Persistence::UnreadableKey), text);

  Frames(1);
  // The direct set in frame 1 still happens after a failed load. What is lost is the subscription:
  // raising the amount from 40 to 50 below leaves the coin value untouched.
  EXPECT_EQ(TakeSets(), (std::vector<CoinSet>{{1, 40}}));
  InNextFrame([] { Inventory::AddAmount(1, 10); });
  Frames(4);
  EXPECT_TRUE(TakeSets().empty());
}

TEST_F(MainManagerTest, DesignerDataFillsTheFourFields) {
  engine::TypeRegistry registry;
  engine::RegisterDataTypes(registry);
  RegisterLevelTypes(registry);
  RegisterPlayerDataTypes(registry);
  RegisterRaceTypes(registry);
  testsupport::ScratchFolder assets;
  assets.Write("items/coins.json", R"({"type": "ItemSettings", "id": 3})");
  assets.Write("variables/coins.json", R"({"type": "LongVariable", "_value": 0})");
  assets.Write("settings/game.json", R"({"type": "GameSettings", "levelsSettings": []})");
  assets.Write("scenes/game.json", R"({"type": "Scene", "objects": [
      {"name": "Main", "components": [{"type": "MainManager",
          "gameSettings": {"asset": "settings/game.json"}, "coinsItem": {"asset": "items/coins.json"},
          "animatedInventoryCoinsVariable": {"asset": "variables/coins.json"}, "currencyAnimationDuration": 0.5}]},
      {"name": "Main 2", "components": [{"type": "MainManager"}]}]})");
  engine::AssetDatabase database(assets.Path(), registry);
  engine::LoadScene(engine, database.Load<engine::Template>("scenes/game.json"));

  const MainManager& manager = *MainManager::Instance();
  // Loading the same path again must give the very asset the field holds, so this compares
  // identity, not content.
  EXPECT_EQ(manager.gameSettings, database.Load<GameSettings>("settings/game.json"));
  EXPECT_EQ(manager.coinsItem->id, 3);
  EXPECT_EQ(manager.animatedInventoryCoinsVariable, database.Load<LongVariable>("variables/coins.json"));
  EXPECT_EQ(manager.currencyAnimationDuration, 0.5f);
  const MainManager* unset = nullptr;
  // Instance() names only the first manager, so the second has to be found by its object's name
  // among the scene roots.
  for (engine::Transform* root : engine.Roots()) {
    if (root->GetSceneObject().Name() == "Main 2") unset = root->GetSceneObject().GetComponent<MainManager>();
  }
  ASSERT_NE(unset, nullptr);
  // "Main 2" gives no fields in the data, so this shows the defaults: a duration of 1 s and no
  // coins item.
  EXPECT_EQ(unset->currencyAnimationDuration, 1.0f);
  EXPECT_EQ(unset->coinsItem, nullptr);
}

}  // namespace
}  // namespace game
