#pragma once

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"

namespace engine {
class TypeInfo;
}

namespace game {

class GameSettings;
class ItemSettings;
class LongVariable;

// The application-level component, placed once in the game scene: registered as Instance() and the saved record
// loaded in its creation step, so that every first-frame step (the gameplay manager's first reset among them) finds
// CurrentLevel() and gameSettings ready. It keeps the coin value in step with the inventory: set once before the
// first frame, then gliding to each new coin amount.
//
//   {"type": "MainManager", "gameSettings": {"asset": "settings/game-settings.json"},
//    "coinsItem": {"asset": "items/coins.json"}, "animatedInventoryCoinsVariable": {"asset": "variables/coins.json"}}
//
// The scene must set the three references; nothing here checks them.
class MainManager : public engine::Component {
 public:
  static const engine::TypeInfo& StaticType();

  // The registered manager; none before the first creation step and after its destruction.
  static engine::Ref<MainManager> Instance();

  // Index of the level to build and play, counted from 0: 0 in a new object, then the saved value.
  std::int32_t CurrentLevel() const { return currentLevel; }
  void SetCurrentLevel(std::int32_t level) { currentLevel = level; }

  engine::Ref<GameSettings> gameSettings;                    // the level list of the gameplay manager
  engine::Ref<ItemSettings> coinsItem;                       // the item whose amount is the player's coins
  engine::Ref<LongVariable> animatedInventoryCoinsVariable;  // follows the coin amount, gliding
  float currencyAnimationDuration = 1.0f;                    // s; length of a glide to a new coin amount

 private:
  // A manager already registered (and alive) keeps its place: this one then loads and subscribes nothing. An error
  // of the load ends the step there, with this one registered but not subscribed.
  void OnCreate() override;
  // The coin value := the coin amount, directly (no glide).
  void OnFirstFrame() override;
  // The registered manager unsubscribes and clears Instance(); another one does nothing.
  void OnDestroy() override;

  // Subscribed to Inventory's OnAmountChanged: the coin value glides to a new coin amount; other items are ignored.
  void OnInventoryChange(std::int32_t itemId, std::int64_t amount);

  std::int32_t currentLevel = 0;
  engine::SubscriptionToken inventorySubscription = 0;  // 0: not subscribed
};

}  // namespace game
