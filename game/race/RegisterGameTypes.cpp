/*
 * Fills one registry with the types of the engine's modules and of the game's own, by calling each
 * group's registration function in turn. Run it on a registry before loading scenes that name
 * those types.
 */
#include "game/race/RegisterGameTypes.h"

#include "engine/anim/RegisterAnimTypes.h"
#include "engine/audio/RegisterAudioTypes.h"
#include "engine/data/TypeRegistry.h"
#include "engine/nav/RegisterNavTypes.h"
#include "engine/physics/RegisterPhysicsTypes.h"
#include "engine/render/RegisterRenderTypes.h"
#include "engine/ui/RegisterUiTypes.h"
#include "game/data/RegisterPlayerDataTypes.h"
#include "game/helpers/RegisterHelperTypes.h"
#include "game/level/RegisterLevelTypes.h"
#include "game/race/RegisterRaceTypes.h"
#include "game/racers/RegisterRacerTypes.h"
#include "game/ui/RegisterUiTypes.h"

namespace game {

void RegisterGameTypes(engine::TypeRegistry& registry) {
  engine::RegisterDataTypes(registry);
  engine::RegisterPhysicsTypes(registry);
  engine::RegisterAnimTypes(registry);
  engine::RegisterAudioTypes(registry);
  engine::RegisterNavTypes(registry);
  engine::RegisterRenderTypes(registry);
  engine::RegisterUiTypes(registry);
  SceneHelpers::RegisterHelperTypes(registry);
  RegisterLevelTypes(registry);
  RegisterPlayerDataTypes(registry);
  RegisterRaceTypes(registry);
  RegisterRacerTypes(registry);
  // The qualifier is needed: the argument's type belongs to engine, so an unqualified call would
  // also find engine::RegisterUiTypes and be ambiguous.
  game::RegisterUiTypes(registry);
}

}  // namespace game
