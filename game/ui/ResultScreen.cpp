/*
 * Handles the continue button for the result screens. OnEnable subscribes to its clicks and
 * OnDisable drops them; a click has the GameplayManager reset the game.
 */
#include "game/ui/ResultScreen.h"

#include "engine/data/Reflection.h"
#include "game/race/GameplayManager.h"

namespace game {

const engine::TypeInfo& ResultScreen::StaticType() {
  static const engine::TypeInfo type = engine::TypeInfo::Builder<ResultScreen>("ResultScreen")
                                           .Base<ScreenController>()
                                           .Field("continueButton", &ResultScreen::continueButton)
                                           .Build();
  return type;
}

void ResultScreen::OnContinueButtonClicked() { GameplayManager::Instance()->ResetGame(); }

void ResultScreen::OnEnable() {
  // The handler captures this, so OnDisable has to end the subscription.
  continueClick.Set(continueButton, [this] { OnContinueButtonClicked(); });
}

void ResultScreen::OnDisable() { continueClick.Reset(); }

}  // namespace game
