/*
 * Registers WinScreen with the reflection system as a ResultScreen that adds no fields of its own.
 */
#include "game/ui/WinScreen.h"

#include "engine/data/Reflection.h"

namespace game {

const engine::TypeInfo& WinScreen::StaticType() {
  static const engine::TypeInfo type = engine::TypeInfo::Builder<WinScreen>("WinScreen").Base<ResultScreen>().Build();
  return type;
}

}  // namespace game
