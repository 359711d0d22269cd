/*
 * Describes Waypoint to the engine by name alone; index is no designer field.
 */
#include "game/level/Waypoint.h"

#include "engine/data/Reflection.h"

namespace game {

const engine::TypeInfo& Waypoint::StaticType() {
  static const engine::TypeInfo type = engine::TypeInfo::Builder<Waypoint>("Waypoint").Build();
  return type;
}

}  // namespace game
