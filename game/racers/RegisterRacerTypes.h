#pragma once

namespace engine {
class TypeRegistry;
}

namespace game {

// The racers' components: Jetpack, Fuel, Character, HumanCharacter.
void RegisterRacerTypes(engine::TypeRegistry& registry);

}  // namespace game
