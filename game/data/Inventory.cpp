/*
 * Keeps item amounts in one function-local store: a vector holding the entries in order and a hash
 * map from id to position. Reads go through the map and give 0 for an unknown id. Adding,
 * subtracting, purchases and clearing all write through SetAmount, so its negative check and
 * change event apply to them too.
 */
#include "game/data/Inventory.h"

#include <unordered_map>

#include "engine/core/Errors.h"
#include "game/level/ItemSettings.h"

namespace game {

namespace {

// Made when the inventory is first used and never replaced.
struct Store {
  std::vector<Inventory::Entry> entries;                // first-stored order
  std::unordered_map<std::int32_t, std::size_t> index;  // id -> place in entries
  engine::Event<std::int32_t, std::int64_t> onAmountChanged;

  void Put(std::int32_t itemId, std::int64_t amount) {
    if (auto it = index.find(itemId); it != index.end()) {
      entries[it->second].second = amount;
      return;
    }
    // The size is read before the append, so it is the place the new entry will take: with two
    // entries held, the third id maps to 2.
    index.emplace(itemId, entries.size());
    entries.emplace_back(itemId, amount);
  }
};

Store& TheStore() {
  static Store store;
  return store;
}

// Summed as unsigned because signed overflow is undefined: the largest 64-bit amount plus 1
// becomes the smallest, which SetAmount then refuses.
std::int64_t WrappingSum(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}

std::int64_t WrappingDifference(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b));
}

}  // namespace

engine::SubscriptionToken Inventory::SubscribeOnAmountChanged(AmountChangedHandler handler) {
  return TheStore().onAmountChanged.Subscribe(std::move(handler));
}

void Inventory::UnsubscribeOnAmountChanged(engine::SubscriptionToken token) {
  TheStore().onAmountChanged.Unsubscribe(token);
}

const std::vector<Inventory::Entry>& Inventory::OwnedAmounts() { return TheStore().entries; }

std::int64_t Inventory::GetAmount(std::int32_t itemId) {
  const Store& store = TheStore();
  auto it = store.index.find(itemId);
  return it == store.index.end() ? 0 : store.entries[it->second].second;
}

void Inventory::SetAmount(std::int32_t itemId, std::int64_t amount) {
  if (amount < 0) throw engine::InvalidOperationError("Amount cannot be negative.");
  Store& store = TheStore();
  if (store.onAmountChanged.Empty()) {
    store.Put(itemId, amount);
    return;
  }
  // GetAmount gives 0 for an unknown id, so setting 0 for one adds no entry here.
  if (amount == GetAmount(itemId)) return;
  store.Put(itemId, amount);
  store.onAmountChanged.Invoke(itemId, amount);
}

std::int64_t Inventory::AddAmount(std::int32_t itemId, std::int64_t amount) {
  const std::int64_t total = WrappingSum(GetAmount(itemId), amount);
  SetAmount(itemId, total);
  return total;
}

std::int64_t Inventory::SubtractAmount(std::int32_t itemId, std::int64_t amount) {
  const std::int64_t total = WrappingDifference(GetAmount(itemId), amount);
  SetAmount(itemId, total);
  return total;
}

void Inventory::MakePurchase(const ItemSettings& buyItem, std::int64_t buyAmount, const ItemSettings& costItem,
                             std::int64_t costTotalAmount) {
  SubtractAmount(costItem.id, costTotalAmount);
  AddAmount(buyItem.id, buyAmount);
}

void Inventory::ClearAll() {
  Store& store = TheStore();
  // The ids are copied first because a handler called from SetAmount may store a new id, and
  // growing the entries during a loop over them would invalidate its iterators.
  std::vector<std::int32_t> ids;
  ids.reserve(store.entries.size());
  for (const Entry& entry : store.entries) ids.push_back(entry.first);
  for (std::int32_t id : ids) SetAmount(id, 0);
  store.entries.clear();
  store.index.clear();
}

}  // namespace game
