/*
 * Holds the one registered application manager and passes coin changes from the inventory on to an
 * animated variable. OnCreate registers the object, loads the saved data and subscribes;
 * OnFirstFrame sets the variable outright; from then on the inventory's event drives it through
 * OnInventoryChange. OnDestroy undoes the subscription and the registration.
 */
#include "game/race/MainManager.h"

#include <utility>

#include "engine/data/Reflection.h"
#include "game/data/Inventory.h"
#include "game/data/LongVariable.h"
#include "game/data/Persistence.h"
#include "game/level/GameSettings.h"
#include "game/level/ItemSettings.h"

namespace game {

namespace {

// The static lives inside the function, so it is built at first use and does not depend on the
// order in which source files are initialised.
engine::Ref<MainManager>& Registered() {
  static engine::Ref<MainManager> instance;
  return instance;
}

}  // namespace

const engine::TypeInfo& MainManager::StaticType() {
  static const engine::TypeInfo type =
      engine::TypeInfo::Builder<MainManager>("MainManager")
          .Field("gameSettings", &MainManager::gameSettings)
          .Field("coinsItem", &MainManager::coinsItem)
          .Field("animatedInventoryCoinsVariable", &MainManager::animatedInventoryCoinsVariable)
          .Field("currencyAnimationDuration", &MainManager::currencyAnimationDuration)
          .Build();
  return type;
}

engine::Ref<MainManager> MainManager::Instance() { return Registered(); }

void MainManager::OnCreate() {
  if (Registered() != nullptr) return;
  // Registered ahead of the load, so Instance() already returns this manager while
  // Persistence::Load() runs.
  Registered() = engine::Ref<MainManager>(this);
  // Before the subscription: the loaded amounts start no glide.
  Persistence::Load();
  // The callback captures a bare `this`, so the subscription must not outlive the object;
  // OnDestroy ends it.
  inventorySubscription = Inventory::SubscribeOnAmountChanged(
      [this](std::int32_t itemId, std::int64_t amount) { OnInventoryChange(itemId, amount); });
}

void MainManager::OnFirstFrame() { animatedInventoryCoinsVariable->SetValue(Inventory::GetAmount(coinsItem->id)); }

void MainManager::OnDestroy() {
  if (Registered() != this) return;
  // The token is zeroed as it is handed back, so it cannot be returned twice. It is still 0 when
  // the load threw before the subscription was made.
  if (inventorySubscription != 0) Inventory::UnsubscribeOnAmountChanged(std::exchange(inventorySubscription, 0));
  Registered().Reset();
}

void MainManager::OnInventoryChange(std::int32_t itemId, std::int64_t amount) {
  if (itemId == coinsItem->id) animatedInventoryCoinsVariable->AnimateTo(amount, currencyAnimationDuration);
}

}  // namespace game
