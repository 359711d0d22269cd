/*
 * Ties the main screen's widgets to the game while the screen is enabled. OnEnable shows the
 * current values and subscribes, OnDisable undoes each subscription, and OnFrame polls the level.
 * The coin variable and the toggles are also kept in separate refs, so unsubscribing reaches the
 * object that was subscribed even if the public field has been reassigned since.
 */
#include "game/ui/MainScreen.h"

#include <fmt/format.h>

#include "engine/data/Reflection.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "game/data/LongVariable.h"
#include "game/data/Persistence.h"
#include "game/race/GameplayManager.h"
#include "game/race/MainManager.h"
#include "game/ui/HapticManager.h"
#include "game/ui/SoundManager.h"

namespace game {

const engine::TypeInfo& MainScreen::StaticType() {
  static const engine::TypeInfo type = engine::TypeInfo::Builder<MainScreen>("MainScreen")
                                           .Base<ScreenController>()
                                           .Field("startButton", &MainScreen::startButton)
                                           .Field("levelText", &MainScreen::levelText)
                                           .Field("coinsText", &MainScreen::coinsText)
                                           .Field("coins", &MainScreen::coins)
                                           .Field("vibrationToggle", &MainScreen::vibrationToggle)
                                           .Field("soundToggle", &MainScreen::soundToggle)
                                           .Build();
  return type;
}

// Needs a registered GameplayManager, as the instance is used without a null test.
void MainScreen::OnStartButtonClicked() { GameplayManager::Instance()->StartGame(); }

void MainScreen::OnEnable() {
  startClick.Set(startButton, [this] { OnStartButtonClicked(); });
  // Forgets the level last shown, so ShowLevel writes the text again. While there is no
  // MainManager this stays -1 and OnFrame tries again.
  levelShown = -1;
  ShowLevel();
  if (LongVariable* variable = coins.Get()) {
    subscribedCoins = coins;
    coinsToken = variable->SubscribeOnChanged([this](const std::int64_t& amount) { ShowCoins(amount); });
    // The subscription covers later sets; the amount already held is shown here.
    ShowCoins(variable->Value());
  }
  if (engine::Toggle* toggle = vibrationToggle.Get()) {
    // Set quietly and before subscribing, so showing the flag does not run OnVibrationChanged and
    // save the record.
    toggle->SetIsOnQuietly(HapticManager::Enabled());
    subscribedToggle = vibrationToggle;
    toggleToken = toggle->onValueChanged.Subscribe([this](bool on) { OnVibrationChanged(on); });
  }
  if (engine::Toggle* toggle = soundToggle.Get()) {
    toggle->SetIsOnQuietly(SoundManager::Enabled());
    subscribedSoundToggle = soundToggle;
    soundToggleToken = toggle->onValueChanged.Subscribe([](bool on) { SoundManager::SetEnabled(on); });
  }
}

void MainScreen::OnDisable() {
  startClick.Reset();
  // The ref is null when OnEnable found no variable, and there is then nothing to undo. The
  // toggles below follow the same pattern.
  if (LongVariable* variable = subscribedCoins.Get()) variable->UnsubscribeOnChanged(coinsToken);
  subscribedCoins = nullptr;
  if (engine::Toggle* toggle = subscribedToggle.Get()) toggle->onValueChanged.Unsubscribe(toggleToken);
  subscribedToggle = nullptr;
  if (engine::Toggle* toggle = subscribedSoundToggle.Get()) toggle->onValueChanged.Unsubscribe(soundToggleToken);
  subscribedSoundToggle = nullptr;
}

void MainScreen::OnFrame() { ShowLevel(); }

void MainScreen::ShowLevel() {
  engine::Text* text = levelText.Get();
  const MainManager* main = MainManager::Instance().Get();
  // Called every frame, so the text is formatted and set only when the level differs from the one
  // shown.
  if (text == nullptr || main == nullptr || main->CurrentLevel() == levelShown) return;
  levelShown = main->CurrentLevel();
  // The index counts from 0 and the text from 1: index 4 reads "Level 5".
  text->SetText(fmt::format("Level {}", levelShown + 1));
}

void MainScreen::ShowCoins(std::int64_t amount) {
  if (engine::Text* text = coinsText.Get()) text->SetText(fmt::format("{}", amount));
}

void MainScreen::OnVibrationChanged(bool on) {
  HapticManager::SetEnabled(on);
  // The haptic flag is already changed at this point; without a preference store or a MainManager
  // only the saving is left out.
  if (Persistence::PreferenceStore() != nullptr && MainManager::Instance() != nullptr) Persistence::Save();
}

}  // namespace game
