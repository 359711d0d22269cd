/*
 * Checks the static Inventory store: how amounts are kept, announced to handlers, refused when
 * negative, spent in a purchase and cleared. The store outlives a test, so the fixture empties it
 * on both sides of each one and takes back its handlers. A test that counts events stores its
 * starting amounts first and calls Listen afterwards, so that `heard` holds just the changes under
 * test. `heard` and OwnedAmounts are then compared with expected lists, order included.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Errors.h"
#include "game/data/Inventory.h"
#include "game/level/ItemSettings.h"

namespace game {
namespace {

using Entries = std::vector<Inventory::Entry>;

struct Change {
  std::int32_t id;
  std::int64_t amount;
  friend bool operator==(const Change&, const Change&) = default;
};

// GoogleTest finds this by argument-dependent lookup, so a failed comparison prints pairs such as
// (3, 5) instead of raw bytes.
void PrintTo(const Change& c, std::ostream* os) { *os << "(" << c.id << ", " << c.amount << ")"; }

// Starts every test with an empty store and no handlers; `Listen` records every change it hears.
class InventoryTest : public testing::Test {
 protected:
  InventoryTest() { Inventory::ClearAll(); }
  ~InventoryTest() override {
    // The handlers go before the clear: ClearAll announces zeros, and a handler from ThrowOn(0)
    // would throw out of this destructor and end the program.
    for (auto token : tokens_) Inventory::UnsubscribeOnAmountChanged(token);
    Inventory::ClearAll();
  }

  void Listen() {
    tokens_.push_back(Inventory::SubscribeOnAmountChanged([this](std::int32_t id, std::int64_t amount) {
      heard.push_back({id, amount});
    }));
  }
  // Handlers run in subscription order and a throw ends the dispatch, so calling this before
  // Listen keeps the failing change out of `heard`.
  void ThrowOn(std::int64_t amount) {
    tokens_.push_back(Inventory::SubscribeOnAmountChanged([amount](std::int32_t, std::int64_t changed) {
      if (changed == amount) throw std::runtime_error("listener failed");
    }));
  }

  // Catches just this error type; another exception leaves the helper and fails the calling test.
  static void ExpectNegativeAmountError(const std::function<void()>& operation) {
    try {
      operation();
      ADD_FAILURE() << "no error";
    } catch (const engine::InvalidOperationError& error) {
      EXPECT_STREQ(error.what(), "Amount cannot be negative.");
    }
  }

  std::vector<Change> heard;

 private:
  std::vector<engine::SubscriptionToken> tokens_;
};

struct SetCase {
  const char* label;
  std::optional<std::int64_t> stored;  // none: the id was never stored
  std::int64_t set;
  bool listening;
  Entries expectedStore;
  std::vector<Change> expectedEvents;
};

class InventorySetAmountTest : public InventoryTest, public testing::WithParamInterface<SetCase> {};

// Going from absent to 0 is the special case: while listened to it counts as no change and stores
// nothing, but unheard it stores {3, 0}. GetAmount reads 0 either way.
TEST_P(InventorySetAmountTest, StoresAndAnnouncesOnlyChangesWhileListenedTo) {
  const SetCase& c = GetParam();
  if (c.stored) Inventory::SetAmount(3, *c.stored);
  if (c.listening) Listen();
  Inventory::SetAmount(3, c.set);
  EXPECT_EQ(Inventory::OwnedAmounts(), c.expectedStore);
  EXPECT_EQ(heard, c.expectedEvents);
  EXPECT_EQ(Inventory::GetAmount(3), c.set);
}

INSTANTIATE_TEST_SUITE_P(Cases, InventorySetAmountTest,
                         testing::Values(SetCase{"AbsentToZeroListened", std::nullopt, 0, true, {}, {}},
                                         SetCase{"AbsentToZeroUnheard", std::nullopt, 0, false, {{3, 0}}, {}},
                                         SetCase{"AbsentToFiveListened", std::nullopt, 5, true, {{3, 5}}, {{3, 5}}},
                                         SetCase{"SameListened", 5, 5, true, {{3, 5}}, {}},
                                         SetCase{"SameUnheard", 5, 5, false, {{3, 5}}, {}},
                                         SetCase{"ChangedListened", 5, 7, true, {{3, 7}}, {{3, 7}}},
                                         SetCase{"ToZeroListened", 5, 0, true, {{3, 0}}, {{3, 0}}}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(InventoryTest, AnIdNeverStoredOwnsNothing) {
  EXPECT_EQ(Inventory::GetAmount(42), 0);
  EXPECT_TRUE(Inventory::OwnedAmounts().empty());
}

TEST_F(InventoryTest, TheStoreKeepsTheOrderInWhichIdsWereFirstStored) {
  Inventory::SetAmount(9, 1);
  Inventory::SetAmount(2, 1);
  // 1 + 4 = 5 is stored in the old place, so 9 stays ahead of 2.
  Inventory::AddAmount(9, 4);
  Inventory::SetAmount(5, 3);
  EXPECT_EQ(Inventory::OwnedAmounts(), (Entries{{9, 5}, {2, 1}, {5, 3}}));
}

TEST_F(InventoryTest, NegativeAmountsAreRefusedWithNothingChanged) {
  Inventory::SetAmount(1, 4);
  Listen();
  ExpectNegativeAmountError([] { Inventory::SetAmount(1, -1); });
  // 4 - 5 = -1 is refused, and so is adding -5 below. Item 8 counts as 0, so taking 1 from it is
  // refused too and leaves no entry for 8.
  ExpectNegativeAmountError([] { Inventory::SubtractAmount(1, 5); });
  ExpectNegativeAmountError([] { Inventory::AddAmount(1, -5); });
  ExpectNegativeAmountError([] { Inventory::SubtractAmount(8, 1); });
  // 4 + max wraps below 0 (64-bit, no overflow check): refused like any negative amount.
  ExpectNegativeAmountError([] { Inventory::AddAmount(1, std::numeric_limits<std::int64_t>::max()); });
  EXPECT_EQ(Inventory::OwnedAmounts(), (Entries{{1, 4}}));
  EXPECT_TRUE(heard.empty());
}

TEST_F(InventoryTest, AddAndSubtractReturnTheNewAmount) {
  Listen();
  EXPECT_EQ(Inventory::AddAmount(1, 10), 10);
  EXPECT_EQ(Inventory::SubtractAmount(1, 3), 7);
  // Adding 0 returns 7 but announces nothing, hence two events for three calls.
  EXPECT_EQ(Inventory::AddAmount(1, 0), 7);
  EXPECT_EQ(heard, (std::vector<Change>{{1, 10}, {1, 7}}));
}

struct PurchaseCase {
  const char* label;
  std::int64_t owned;
  bool succeeds;
  Entries expectedStore;
  std::vector<Change> expectedEvents;
};

class InventoryPurchaseTest : public InventoryTest, public testing::WithParamInterface<PurchaseCase> {};

// The price is the total, not per piece: 3 swords for 10 coins turn 25 coins and 1 sword into 15
// and 4. The payment is stored and announced first, so when 9 - 10 is refused no sword has been
// added.
TEST_P(InventoryPurchaseTest, PaysThenAddsOrChangesNothing) {
  ItemSettings coins, sword;
  coins.id = 1;
  sword.id = 2;
  Inventory::SetAmount(1, GetParam().owned);
  Inventory::SetAmount(2, 1);
  Listen();
  if (GetParam().succeeds) {
    Inventory::MakePurchase(sword, 3, coins, 10);
  } else {
    ExpectNegativeAmountError([&] { Inventory::MakePurchase(sword, 3, coins, 10); });
  }
  EXPECT_EQ(Inventory::OwnedAmounts(), GetParam().expectedStore);
  EXPECT_EQ(heard, GetParam().expectedEvents);
}

INSTANTIATE_TEST_SUITE_P(Cases, InventoryPurchaseTest,
                         testing::Values(PurchaseCase{"TooPoor", 9, false, {{1, 9}, {2, 1}}, {}},
                                         PurchaseCase{"Exactly", 10, true, {{1, 0}, {2, 4}}, {{1, 0}, {2, 4}}},
                                         PurchaseCase{"Rich", 25, true, {{1, 15}, {2, 4}}, {{1, 15}, {2, 4}}}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(InventoryTest, ClearAllAnnouncesEveryPositiveAmountGoingToZeroAndEmptiesTheStore) {
  Inventory::SetAmount(4, 2);
  Inventory::SetAmount(1, 0);
  Inventory::SetAmount(7, 9);
  Listen();
  Inventory::ClearAll();
  // Item 1 already stood at 0, so only 4 and 7 are announced, in stored order.
  EXPECT_EQ(heard, (std::vector<Change>{{4, 0}, {7, 0}}));
  EXPECT_TRUE(Inventory::OwnedAmounts().empty());
  Inventory::SetAmount(1, 5);
  EXPECT_EQ(Inventory::OwnedAmounts(), (Entries{{1, 5}})) << "ids stored after a clear start a new order";
}

TEST_F(InventoryTest, AFailingListenerPropagatesAfterTheAmountWasStored) {
  ThrowOn(5);
  Listen();
  EXPECT_THROW(Inventory::SetAmount(3, 5), std::runtime_error);
  EXPECT_EQ(Inventory::GetAmount(3), 5);
  EXPECT_TRUE(heard.empty()) << "the dispatch ends at the failing handler";

  // In a purchase the failure stops it after the payment was stored: the bought item is not added.
  ItemSettings coins, gem;
  coins.id = 3;
  gem.id = 4;
  // 6 is not the failing amount, so this passes; paying 1 brings it back to 5 and throws.
  Inventory::SetAmount(3, 6);
  EXPECT_THROW(Inventory::MakePurchase(gem, 1, coins, 1), std::runtime_error);
  EXPECT_EQ(Inventory::OwnedAmounts(), (Entries{{3, 5}}));
}

TEST_F(InventoryTest, AFailingListenerStopsClearAllWithTheRestLeftAsItWas) {
  Inventory::SetAmount(1, 2);
  Inventory::SetAmount(2, 3);
  ThrowOn(0);
  EXPECT_THROW(Inventory::ClearAll(), std::runtime_error);
  // Item 1 was set to 0 and announced, the handler threw, and item 2 was not reached. The entry
  // {1, 0} is still there because the throw comes before the store is emptied.
  EXPECT_EQ(Inventory::OwnedAmounts(), (Entries{{1, 0}, {2, 3}}));
}

}  // namespace
}  // namespace game
