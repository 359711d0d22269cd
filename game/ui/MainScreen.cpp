#include "game/ui/MainScreen.h"

#include "engine/data/Reflection.h"

namespace game {

const engine::TypeInfo& MainScreen::StaticType() {
  static const engine::TypeInfo type =
      engine::TypeInfo::Builder<MainScreen>("MainScreen").Base<ScreenController>().Build();
  return type;
}

}  // namespace game
