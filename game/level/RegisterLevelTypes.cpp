/*
 * Enters seven level types, MovingObject among them, in the type registry it is given, with one
 * Register call per type; the registry is borrowed for the call and nothing is kept here.
 */
#include "game/level/RegisterLevelTypes.h"

#include "engine/data/TypeRegistry.h"
#include "game/level/Course.h"
#include "game/level/GameSettings.h"
#include "game/level/Goal.h"
#include "game/level/ItemSettings.h"
#include "game/level/LevelSettings.h"
#include "game/level/MovingObject.h"
#include "game/level/Waypoint.h"

namespace game {

void RegisterLevelTypes(engine::TypeRegistry& registry) {
  registry.Register<GameSettings>();
  registry.Register<LevelSettings>();
  registry.Register<ItemSettings>();
  registry.Register<Course>();
  registry.Register<Waypoint>();
  registry.Register<Goal>();
  registry.Register<MovingObject>();
}

}  // namespace game
