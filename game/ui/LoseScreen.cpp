#include "game/ui/LoseScreen.h"

#include "engine/data/Reflection.h"
#include "game/race/GameplayManager.h"

namespace game {

const engine::TypeInfo& LoseScreen::StaticType() {
  static const engine::TypeInfo type = engine::TypeInfo::Builder<LoseScreen>("LoseScreen")
                                           .Base<ScreenController>()
                                           .Field("continueButton", &LoseScreen::continueButton)
                                           .Build();
  return type;
}

void LoseScreen::OnContinueButtonClicked() { GameplayManager::Instance()->ResetGame(); }

void LoseScreen::OnEnable() {
  continueClick.Set(continueButton, [this] { OnContinueButtonClicked(); });
}

void LoseScreen::OnDisable() { continueClick.Reset(); }

}  // namespace game
