#pragma once

namespace engine {
class TypeRegistry;
}

namespace game {

// The race flow's components: MainManager, GameplayManager.
void RegisterRaceTypes(engine::TypeRegistry& registry);

}  // namespace game
