#include "game/level/RegisterLevelTypes.h"

#include "engine/data/TypeRegistry.h"
#include "game/level/GameSettings.h"
#include "game/level/ItemSettings.h"
#include "game/level/LevelSettings.h"

namespace game {

void RegisterLevelTypes(engine::TypeRegistry& registry) {
  registry.Register<GameSettings>();
  registry.Register<LevelSettings>();
  registry.Register<ItemSettings>();
}

}  // namespace game
