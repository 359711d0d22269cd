/*
 * Builds the reflection record of a component that has no fields of its own.
 */
#include "game/level/Goal.h"

#include "engine/data/Reflection.h"

namespace game {

const engine::TypeInfo& Goal::StaticType() {
  static const engine::TypeInfo type = engine::TypeInfo::Builder<Goal>("Goal").Build();
  return type;
}

}  // namespace game
