#include "game/ui/MainScreen.h"

#include "engine/data/Reflection.h"
#include "game/race/GameplayManager.h"

namespace game {

const engine::TypeInfo& MainScreen::StaticType() {
  static const engine::TypeInfo type =
      engine::TypeInfo::Builder<MainScreen>("MainScreen").Base<ScreenController>().Build();
  return type;
}

void MainScreen::OnStartButtonClicked() { GameplayManager::Instance()->StartGame(); }

}  // namespace game
