#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "engine/core/Event.h"

namespace game {

class ItemSettings;

// How many of each item the player owns, by item id (ItemSettings::id), for the whole run. An id never stored owns
// 0; amounts are never negative. Main thread only.
class Inventory {
 public:
  using AmountChangedHandler = std::function<void(std::int32_t itemId, std::int64_t amount)>;
  using Entry = std::pair<std::int32_t, std::int64_t>;  // item id, amount

  Inventory() = delete;

  // OnAmountChanged(itemId, newAmount): raised after an amount has changed, while at least one handler is
  // subscribed. A handler may subscribe and unsubscribe during a dispatch (engine::Event).
  static engine::SubscriptionToken SubscribeOnAmountChanged(AmountChangedHandler handler);
  static void UnsubscribeOnAmountChanged(engine::SubscriptionToken token);

  // The store, in the order in which each id was first stored.
  static const std::vector<Entry>& OwnedAmounts();

  static std::int64_t GetAmount(std::int32_t itemId);
  // InvalidOperationError "Amount cannot be negative." for amount < 0, with nothing changed. Without handlers the
  // amount is stored as given (the same value too, and 0 for an id never stored). With handlers an equal amount
  // does nothing; another one is stored and then announced, and a handler's error propagates from here after the
  // amount has been stored.
  static void SetAmount(std::int32_t itemId, std::int64_t amount);
  // The new amount: the stored one plus (minus) `amount` in 64 bits, wrapping, then set as SetAmount does (a sum
  // that wraps below 0 is refused as negative).
  static std::int64_t AddAmount(std::int32_t itemId, std::int64_t amount);
  static std::int64_t SubtractAmount(std::int32_t itemId, std::int64_t amount);
  // Takes costTotalAmount of costItem, then adds buyAmount of buyItem. Owning less than the cost fails with the
  // negative-amount error and changes nothing.
  static void MakePurchase(const ItemSettings& buyItem, std::int64_t buyAmount, const ItemSettings& costItem,
                           std::int64_t costTotalAmount);
  // For the saved record's loading only: sets every stored id to 0 (handlers hear of those that were not 0), then
  // empties the store.
  static void ClearAll();
};

}  // namespace game
