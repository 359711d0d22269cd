#include "game/ui/WinScreen.h"

#include "engine/data/Reflection.h"
#include "game/race/GameplayManager.h"

namespace game {

const engine::TypeInfo& WinScreen::StaticType() {
  static const engine::TypeInfo type =
      engine::TypeInfo::Builder<WinScreen>("WinScreen").Base<ScreenController>().Build();
  return type;
}

void WinScreen::OnContinueButtonClicked() { GameplayManager::Instance()->ResetGame(); }

}  // namespace game
