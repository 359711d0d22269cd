#pragma once

#include <cstdint>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "game/ui/ClickSubscription.h"
#include "game/ui/ScreenController.h"

namespace engine {
class Button;
class Text;
class Toggle;
}  // namespace engine

namespace game {

class LongVariable;

// The screen shown before each race: the start button, the level number, the coin counter and the vibration and
// sound switches.
// Shown and hidden as every screen is.
//
//   {"type": "MainScreen", "startButton": {"ref": "start", "component": "Button"},
//    "levelText": {"ref": "level", "component": "Text"}, "coinsText": {"ref": "coins", "component": "Text"},
//    "coins": {"asset": "variables/coins.json"}, "vibrationToggle": {"ref": "vibration", "component": "Toggle"},
//    "soundToggle": {"ref": "sound", "component": "Toggle"}}
//
// While the screen is switched on: the start button's clicks reach OnStartButtonClicked; the level text reads
// "Level N", N the application manager's level counted from 1; the coin text shows the coin variable at each of
// its sets; the vibration toggle shows the haptic flag, and flipping it sets the flag and saves the record
// (Persistence); the sound toggle shows the sound switch, and flipping it switches sound on or off at once
// (SoundManager::SetEnabled, kept apart from the record).
// Every reference but the start button may be left unset.
class MainScreen : public ScreenController {
 public:
  static const engine::TypeInfo& StaticType();

  engine::Ref<engine::Button> startButton;
  engine::Ref<engine::Text> levelText;
  engine::Ref<engine::Text> coinsText;
  engine::Ref<LongVariable> coins;
  engine::Ref<engine::Toggle> vibrationToggle;
  engine::Ref<engine::Toggle> soundToggle;

  // The start button: starts the race (GameplayManager::StartGame); nothing else.
  void OnStartButtonClicked();

 private:
  void OnEnable() override;
  void OnDisable() override;
  // Follows the level between races (a win advances it while the screen is off, a reset may load it).
  void OnFrame() override;
  void ShowLevel();
  void ShowCoins(std::int64_t amount);
  void OnVibrationChanged(bool on);

  ClickSubscription startClick;
  std::int32_t levelShown = -1;  // the level index the text shows; -1 before the first
  engine::Ref<LongVariable> subscribedCoins;
  engine::SubscriptionToken coinsToken = 0;
  engine::Ref<engine::Toggle> subscribedToggle;
  engine::SubscriptionToken toggleToken = 0;
  engine::Ref<engine::Toggle> subscribedSoundToggle;
  engine::SubscriptionToken soundToggleToken = 0;
};

}  // namespace game
