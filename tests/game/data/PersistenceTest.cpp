/*
 * Checks how Persistence turns the player's state into one JSON text under a preference key and
 * back. The state lives in three places: the level in MainManager, the vibration flag in
 * HapticManager and the amounts in Inventory. The last two are static, so the fixture resets them
 * around each test. Tests put a state in place with Set, run Save or Load, and compare with
 * ExpectState. Load applies what it can use, reports the rest in a FormatError, and copies the
 * troublesome text to another key so that a later Save does not destroy it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Errors.h"
#include "engine/data/PreferenceStore.h"
#include "game/data/Inventory.h"
#include "game/data/LongVariable.h"
#include "game/data/Persistence.h"
#include "game/level/ItemSettings.h"
#include "game/race/MainManager.h"
#include "game/ui/HapticManager.h"
#include "tests/engine/data/DataTestTypes.h"
#include "tests/support/ScratchFolder.h"

namespace game {
namespace {

using Entries = std::vector<Inventory::Entry>;

constexpr std::int32_t kIntMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kIntMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kLongMax = std::numeric_limits<std::int64_t>::max();

// A registered MainManager listening to the inventory as in the game (its own load found nothing stored; its coin
// item is one no test uses), a preference store on a scratch file, an empty inventory and vibration on.
class PersistenceTest : public testing::Test {
 protected:
  PersistenceTest() {
    Inventory::ClearAll();
    HapticManager::SetEnabled(true);
    // Save and Load take no arguments: they find the store through this static pointer and the
    // manager through its registration.
    Persistence::SetPreferenceStore(&store);
    coins.id = 1000;
    engine::Engine::BuildScope scope(engine);  // its creation step waits for the references
    manager = &engine.CreateObject("Main").AddComponent<MainManager>();
    manager->coinsItem = &coins;
    manager->animatedInventoryCoinsVariable = &coinValue;
  }
  ~PersistenceTest() override {
    // Persistence keeps a pointer to the member store, which is destroyed right after this body,
    // so the pointer is taken back first.
    Persistence::SetPreferenceStore(nullptr);
    Inventory::ClearAll();
    HapticManager::SetEnabled(true);
  }

  // The player's state as Save and Load see it.
  void Set(std::int32_t level, bool vibrate, const Entries& owned) {
    // The level and the flag are simply overwritten, but the inventory is cleared first so that
    // its entries take the order of `owned`. Setting amounts over old entries would keep the old
    // places and leave other items behind.
    manager->SetCurrentLevel(level);
    HapticManager::SetEnabled(vibrate);
    Inventory::ClearAll();
    for (auto [id, amount] : owned) {
      // With the manager listening, an id never stored that is set to 0 stays absent: store another amount first.
      if (amount == 0) Inventory::SetAmount(id, 1);
      Inventory::SetAmount(id, amount);
    }
  }
  void ExpectState(std::int32_t level, bool vibrate, const Entries& owned) const {
    EXPECT_EQ(manager->CurrentLevel(), level);
    EXPECT_EQ(HapticManager::Enabled(), vibrate);
    EXPECT_EQ(Inventory::OwnedAmounts(), owned);
  }
  // Load's error message, or none.
  static std::optional<std::string> LoadError() {
    try {
      Persistence::Load();
    } catch (const engine::FormatError& error) {
      return error.what();
    }
    return std::nullopt;
  }

  // The declaration order matters. The folder exists before the store takes a path in it, and the
  // engine, declared after `coins` and `coinValue`, is destroyed before them, so the manager does
  // not outlive what its pointers refer to.
  testsupport::ScratchFolder folder;
  engine::PreferenceStore store{folder.Path() / "prefs.json"};
  ItemSettings coins;
  LongVariable coinValue;
  engine::Engine engine;
  // Owned by the engine; dangling once a test destroys its scene object.
  MainManager* manager = nullptr;
};

struct SaveCase {
  const char* label;
  std::int32_t level;
  bool vibrate;
  Entries owned;  // stored in this order
  const char* text;
};

void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.label; }

class PersistenceSaveTest : public PersistenceTest, public testing::WithParamInterface<SaveCase> {};

TEST_P(PersistenceSaveTest, WritesTheCompactRecordThatLoadsBackAsItWas) {
  const SaveCase& c = GetParam();
  store.SetString(Persistence::PreferenceKey, "old");
  Set(c.level, c.vibrate, c.owned);
  Persistence::Save();
  EXPECT_EQ(store.GetString(Persistence::PreferenceKey), c.text);

  // Each part of the state is moved away from the case's values first, so a Load that skipped one
  // would show; item 50 must be gone afterwards.
  Set(99, !c.vibrate, {{50, 5}});
  EXPECT_EQ(LoadError(), std::nullopt);
  // Amounts of 0 are not saved, so they come back as absent entries: {1, 0}, {7, 3}, {9, 0}
  // returns as {7, 3} alone.
  Entries kept;
  for (auto entry : c.owned) {
    if (entry.second > 0) kept.push_back(entry);
  }
  ExpectState(c.level, c.vibrate, kept);
}

// Ids and amounts are two parallel lists matched by index: in Playing, item 7 and its amount 3
// both sit at position 1. Extremes needs whole-number handling throughout, since
// 9223372036854775807 has no exact double. The labels become test names, so they have to be unique
// and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, PersistenceSaveTest,
    testing::Values(SaveCase{"FirstInstall",
                             0,
                             true,
                             {},
                             R"({"currentLevel":0,"vibrate":true,"inventoryIds":[],"inventoryAmounts":[]})"},
                    SaveCase{"Playing",
                             4,
                             false,
                             {{1, 120}, {7, 3}},
                             R"({"currentLevel":4,"vibrate":false,"inventoryIds":[1,7],"inventoryAmounts":[120,3]})"},
                    SaveCase{"ZeroAmountsLeftOut",
                             2,
                             true,
                             {{1, 0}, {7, 3}, {9, 0}},
                             R"({"currentLevel":2,"vibrate":true,"inventoryIds":[7],"inventoryAmounts":[3]})"},
                    SaveCase{"FirstStoredOrderNotIdOrder",
                             1,
                             true,
                             {{9, 1}, {2, 5}},
                             R"({"currentLevel":1,"vibrate":true,"inventoryIds":[9,2],"inventoryAmounts":[1,5]})"},
                    SaveCase{"Extremes",
                             kIntMin,
                             true,
                             {{kIntMax, kLongMax}, {-4, 1}},
                             R"({"currentLevel":-2147483648,"vibrate":true,"inventoryIds":[2147483647,-4],)"
                             R"("inventoryAmounts":[9223372036854775807,1]})"}),
    [](const auto& info) { return std::string(info.param.label); });

// One stored text and what Load makes of it. A case can expect both a changed state and an error,
// because Load applies the usable parts before it throws.
struct LoadCase {
  const char* label;
  std::optional<std::string> stored;  // none: no value under the key
  std::int32_t level;
  bool vibrate;
  Entries owned;
  // The problems between `Persistence::Load(): "persistence": ` and `; the text is kept under ...`, or none.
  std::optional<std::string> problems;
};

void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.label; }

class PersistenceLoadTest : public PersistenceTest, public testing::WithParamInterface<LoadCase> {};

// Before each load: level 9, vibration off and 50 of item 5, so that what stays and what is reset shows.
TEST_P(PersistenceLoadTest, SetsWhatTheTextHoldsAndKeepsAsideATextItCannotUseInWhole) {
  const LoadCase& c = GetParam();
  if (c.stored) store.SetString(Persistence::PreferenceKey, *c.stored);
  Set(9, false, {{5, 50}});
  const std::optional<std::string> error = LoadError();
  // The old items are dropped in all cases, while the level and the flag survive only when the
  // text as a whole cannot be read. With no text stored they become 0 and true.
  ExpectState(c.level, c.vibrate, c.owned);
  if (c.problems) {
    EXPECT_EQ(error, R"(Persistence::Load(): "persistence": )" + *c.problems +
                         R"(; the text is kept under "persistence.unreadable")");
    EXPECT_EQ(store.GetString(Persistence::UnreadableKey), *c.stored);
  } else {
    EXPECT_EQ(error, std::nullopt);
    // Ignored extras, such as unknown members or surplus amounts, count as no problem, so no copy
    // is made for them.
    EXPECT_FALSE(store.HasKey(Persistence::UnreadableKey));
  }
  if (c.stored) {
    EXPECT_EQ(store.GetString(Persistence::PreferenceKey), *c.stored) << "loading writes nothing back";
  }
}

// Shared ends of the messages: the level and the ids are held to 32 bits, the amounts to 64.
const char* const kNotInt = "not a whole number from -2147483648 to 2147483647";
const std::string kBadId = std::string(": ") + kNotInt;
const std::string kBadAmount = ": not a whole number from -9223372036854775808 to 9223372036854775807";

// Members are judged one by one and list entries pair by pair. In BadEntriesAmongGoodOnes the
// string "7" and 4294967297, which is beyond 32 bits, are dropped with their amounts, and item 3
// is dropped for its amount 1.5; {1, 5} and {2, 4} remain, still matched by position.
// FewerAmountsThanIds names index 2, the first id with no amount. ManyProblems has six: the level,
// the flag and three ids are spelled out, and the fourth id is counted in "and 1 more". A level of
// 3.0 is refused although its value is whole.
INSTANTIATE_TEST_SUITE_P(
    Cases, PersistenceLoadTest,
    testing::Values(
        LoadCase{"NothingStored", std::nullopt, 0, true, {}, std::nullopt},
        LoadCase{"Empty", "", 0, true, {}, std::nullopt},
        LoadCase{"OnlyWhiteSpace", "  \t\n ", 0, true, {}, std::nullopt},
        LoadCase{"LevelOnly", R"({"currentLevel":3})", 3, true, {}, std::nullopt},
        LoadCase{"Compact",
                 R"({"currentLevel":4,"vibrate":false,"inventoryIds":[1,7],"inventoryAmounts":[120,3]})",
                 4,
                 false,
                 {{1, 120}, {7, 3}},
                 std::nullopt},
        LoadCase{"OtherOrderAndWhiteSpace",
                 "{\n  \"inventoryAmounts\" : [ 120 , 3 ],\r\n\t\"vibrate\": false, \"inventoryIds\":[1,7],"
                 " \"currentLevel\" : 4 }\n",
                 4,
                 false,
                 {{1, 120}, {7, 3}},
                 std::nullopt},
        LoadCase{
            "UnknownMembersIgnored", R"({"coins":5,"currentLevel":2,"inventory":{"1":3}})", 2, true, {}, std::nullopt},
        LoadCase{"AmountsBeyondTheIdsIgnored",
                 R"({"inventoryIds":[1],"inventoryAmounts":[5,6]})",
                 0,
                 true,
                 {{1, 5}},
                 std::nullopt},
        // Nothing readable: the level and the flag stay as they were, the inventory stays empty.
        LoadCase{"CutShort",
                 R"({"currentLevel":4,)",
                 9,
                 false,
                 {},
                 "parse error at line 1, column 19: syntax error while parsing object key - unexpected end of "
                 "input; expected string literal"},
        LoadCase{"TextAfterTheRecord",
                 R"({"currentLevel":4} 5)",
                 9,
                 false,
                 {},
                 "parse error at line 1, column 20: syntax error while parsing value - unexpected number literal; "
                 "expected end of input"},
        LoadCase{"AList", "[4,false]", 9, false, {}, "not a JSON object"},
        LoadCase{"Null", "null", 9, false, {}, "not a JSON object"},
        // Readable: each member of the wrong kind reads as missing, everything else is kept.
        LoadCase{"LevelAsText",
                 R"({"currentLevel":"4","vibrate":false,"inventoryIds":[1],"inventoryAmounts":[5]})",
                 0,
                 false,
                 {{1, 5}},
                 std::string("currentLevel: ") + kNotInt},
        LoadCase{"LevelBeyond32Bits",
                 R"({"currentLevel":2147483648,"inventoryIds":[1],"inventoryAmounts":[5]})",
                 0,
                 true,
                 {{1, 5}},
                 std::string("currentLevel: ") + kNotInt},
        LoadCase{"LevelWithAFraction",
                 R"({"currentLevel":3.0,"vibrate":false})",
                 0,
                 false,
                 {},
                 std::string("currentLevel: ") + kNotInt},
        LoadCase{"VibrateAsNumber",
                 R"({"currentLevel":4,"vibrate":0,"inventoryIds":[1],"inventoryAmounts":[5]})",
                 4,
                 true,
                 {{1, 5}},
                 "vibrate: not true or false"},
        LoadCase{"IdsNotAList",
                 R"({"currentLevel":2,"inventoryIds":1,"inventoryAmounts":[5]})",
                 2,
                 true,
                 {},
                 "inventoryIds: not a list"},
        LoadCase{"FewerAmountsThanIds",
                 R"({"currentLevel":4,"vibrate":false,"inventoryIds":[1,7,9],"inventoryAmounts":[120,3]})",
                 4,
                 false,
                 {{1, 120}, {7, 3}},
                 "inventoryAmounts holds 2 amounts for 3 ids: inventoryIds[2] on have none"},
        LoadCase{"NegativeAmountAmongOthers",
                 R"({"inventoryIds":[1,7,9],"inventoryAmounts":[5,-3,2]})",
                 0,
                 true,
                 {{1, 5}, {9, 2}},
                 "inventoryAmounts[1] (item 7): Amount cannot be negative."},
        LoadCase{"BadEntriesAmongGoodOnes",
                 R"({"inventoryIds":[1,"7",4294967297,2,3],"inventoryAmounts":[5,3,2,4,1.5]})",
                 0,
                 true,
                 {{1, 5}, {2, 4}},
                 "inventoryIds[1]" + kBadId + "; inventoryIds[2]" + kBadId + "; inventoryAmounts[4]" + kBadAmount},
        LoadCase{"ManyProblems",
                 R"({"currentLevel":"a","vibrate":"b","inventoryIds":["c","d","e","f"],"inventoryAmounts":[1,2,3,4]})",
                 0,
                 true,
                 {},
                 std::string("currentLevel: ") + kNotInt + "; vibrate: not true or false; inventoryIds[0]" + kBadId +
                     "; inventoryIds[1]" + kBadId + "; inventoryIds[2]" + kBadId + "; and 1 more"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(PersistenceTest, TextsKeptAsideAreNeverReplaced) {
  // Readable, but with a flag of the wrong kind: level 7 is taken, vibration falls back to true,
  // and Load still throws.
  const std::string first = R"({"currentLevel":7,"vibrate":"yes"})";
  const std::string second = R"({"currentLevel":)";
  store.SetString(Persistence::PreferenceKey, first);
  ASSERT_TRUE(LoadError());
  Persistence::Save();  // the player's next race ends
  // The save writes the state that Load left, level 7 with vibration true, over the main key; the
  // first text lives on only in the copy.
  EXPECT_EQ(store.GetString(Persistence::PreferenceKey), R"({"currentLevel":7,"vibrate":true,"inventoryIds":[],)"
                                                         R"("inventoryAmounts":[]})");
  EXPECT_EQ(store.GetString("persistence.unreadable"), first);

  store.SetString(Persistence::PreferenceKey, second);
  const std::optional<std::string> error = LoadError();
  ASSERT_TRUE(error);
  EXPECT_TRUE(error->ends_with(R"(; the text is kept under "persistence.unreadable.2")")) << *error;
  store.SetString(Persistence::PreferenceKey, first);
  ASSERT_TRUE(LoadError()) << "the same text again goes where it went before";
  EXPECT_EQ(store.GetString("persistence.unreadable"), first);
  EXPECT_EQ(store.GetString("persistence.unreadable.2"), second);
  // A text is matched against the copies already there, so loading the same one again and again
  // does not pile up new keys.
  EXPECT_FALSE(store.HasKey("persistence.unreadable.3"));

  // A second store opened on the same path shows that the copies reach the file and not just
  // memory.
  ASSERT_TRUE(store.Save());
  engine::PreferenceStore reopened(store.Path());
  EXPECT_EQ(reopened.GetString("persistence.unreadable"), first);
  EXPECT_EQ(reopened.GetString("persistence.unreadable.2"), second);
}

TEST_F(PersistenceTest, AFailingInventoryListenerStopsTheLoadWithTheTextKeptAside) {
  const std::string text = R"({"currentLevel":1,"inventoryIds":[1,7,9],"inventoryAmounts":[5,6,7]})";
  store.SetString(Persistence::PreferenceKey, text);
  const auto token = Inventory::SubscribeOnAmountChanged([](std::int32_t id, std::int64_t) {
    if (id == 7) throw std::runtime_error("listener failed");
  });
  EXPECT_THROW(Persistence::Load(), std::runtime_error);
  // Taken off before the fixture ends: its ClearAll announces item 7 going to 0, and this handler
  // would throw out of the destructor. The fixture does not know this token.
  Inventory::UnsubscribeOnAmountChanged(token);
  // Item 7 was stored before its announcement failed, so its 6 is there, while item 9 was not
  // reached. The level had already been set, and the absent flag reads as true.
  ExpectState(1, true, {{1, 5}, {7, 6}});
  // The text is kept although the error is not about its format, because a later Save would write
  // the half-loaded state over it.
  EXPECT_EQ(store.GetString(Persistence::UnreadableKey), text);
}

struct MissingCase {
  const char* label;
  bool store, manager;  // which of the two is there
  std::function<void()> operation;
  const char* message;
};

void PrintTo(const MissingCase& c, std::ostream* os) { *os << c.label; }

class PersistenceMissingTest : public PersistenceTest, public testing::WithParamInterface<MissingCase> {};

TEST_P(PersistenceMissingTest, FailsBeforeChangingAnything) {
  const MissingCase& c = GetParam();
  const std::string text = R"({"currentLevel":3})";
  store.SetString(Persistence::PreferenceKey, text);
  // Set needs the manager, so the state is put in place before the store or the manager is taken
  // away.
  Set(9, false, {{5, 50}});
  if (!c.store) Persistence::SetPreferenceStore(nullptr);
  if (!c.manager) engine.DestroyImmediate(manager->GetSceneObject());
  try {
    c.operation();
    ADD_FAILURE() << "no error";
  } catch (const engine::InvalidOperationError& error) {
    EXPECT_STREQ(error.what(), c.message);
  }
  // After the destruction `manager` dangles, so the level can be read only in the cases that keep
  // it.
  if (c.manager) {
    EXPECT_EQ(manager->CurrentLevel(), 9);
  }
  // A Load that ran would have given level 3, vibration true and an empty inventory, so these
  // values show that it stopped before its first change. For Save the untouched text shows the
  // same.
  EXPECT_FALSE(HapticManager::Enabled());
  EXPECT_EQ(Inventory::OwnedAmounts(), (Entries{{5, 50}}));
  EXPECT_EQ(store.GetString(Persistence::PreferenceKey), text);
}

// Each case takes away just one of the two, so which check comes first when both are absent is
// left open.
INSTANTIATE_TEST_SUITE_P(Cases, PersistenceMissingTest,
                         testing::Values(MissingCase{"LoadWithoutStore", false, true, Persistence::Load,
                                                     "Persistence::Load(): no preference store is set"},
                                         MissingCase{"LoadWithoutManager", true, false, Persistence::Load,
                                                     "Persistence::Load(): no MainManager is registered"},
                                         MissingCase{"SaveWithoutStore", false, true, Persistence::Save,
                                                     "Persistence::Save(): no preference store is set"},
                                         MissingCase{"SaveWithoutManager", true, false, Persistence::Save,
                                                     "Persistence::Save(): no MainManager is registered"}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace game
