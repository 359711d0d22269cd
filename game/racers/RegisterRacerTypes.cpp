/*
 * Adds the racer component types to the registry the caller passes in, keeping no state of its
 * own; a further racer component needs its own Register line here.
 */
#include "game/racers/RegisterRacerTypes.h"

#include "engine/data/TypeRegistry.h"
#include "game/racers/AgentController.h"
#include "game/racers/BotCharacter.h"
#include "game/racers/Character.h"
#include "game/racers/Fuel.h"
#include "game/racers/HumanCharacter.h"
#include "game/racers/Jetpack.h"

namespace game {

void RegisterRacerTypes(engine::TypeRegistry& registry) {
  registry.Register<Jetpack>();
  registry.Register<Fuel>();
  registry.Register<Character>();
  registry.Register<HumanCharacter>();
  registry.Register<BotCharacter>();
  registry.Register<AgentController>();
}

}  // namespace game
