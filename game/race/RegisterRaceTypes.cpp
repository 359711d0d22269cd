/*
 * Makes the two race managers known to the caller's type registry, so designer data can name them.
 */
#include "game/race/RegisterRaceTypes.h"

#include "engine/data/TypeRegistry.h"
#include "game/race/GameplayManager.h"
#include "game/race/MainManager.h"

namespace game {

void RegisterRaceTypes(engine::TypeRegistry& registry) {
  registry.Register<MainManager>();
  registry.Register<GameplayManager>();
}

}  // namespace game
