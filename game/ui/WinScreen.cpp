#include "game/ui/WinScreen.h"

#include "engine/data/Reflection.h"
#include "game/race/GameplayManager.h"

namespace game {

const engine::TypeInfo& WinScreen::StaticType() {
  static const engine::TypeInfo type = engine::TypeInfo::Builder<WinScreen>("WinScreen")
                                           .Base<ScreenController>()
                                           .Field("continueButton", &WinScreen::continueButton)
                                           .Build();
  return type;
}

void WinScreen::OnContinueButtonClicked() { GameplayManager::Instance()->ResetGame(); }

void WinScreen::OnEnable() {
  continueClick.Set(continueButton, [this] { OnContinueButtonClicked(); });
}

void WinScreen::OnDisable() { continueClick.Reset(); }

}  // namespace game
