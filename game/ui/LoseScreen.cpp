/*
 * Builds the lose screen's type description, which adds no fields to those of ResultScreen.
 */
#include "game/ui/LoseScreen.h"

#include "engine/data/Reflection.h"

namespace game {

const engine::TypeInfo& LoseScreen::StaticType() {
  static const engine::TypeInfo type = engine::TypeInfo::Builder<LoseScreen>("LoseScreen").Base<ResultScreen>().Build();
  return type;
}

}  // namespace game
