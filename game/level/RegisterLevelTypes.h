#pragma once

namespace engine {
class TypeRegistry;
}

namespace game {

// The level content's designer data types: GameSettings, LevelSettings, ItemSettings.
void RegisterLevelTypes(engine::TypeRegistry& registry);

}  // namespace game
