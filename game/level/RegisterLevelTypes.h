#pragma once

namespace engine {
class TypeRegistry;
}

namespace game {

// The level content's designer data types: GameSettings, LevelSettings, ItemSettings, and the course's components
// Course, Waypoint and Goal.
void RegisterLevelTypes(engine::TypeRegistry& registry);

}  // namespace game
