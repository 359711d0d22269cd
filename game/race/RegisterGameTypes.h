#pragma once

namespace engine {
class TypeRegistry;
}

namespace game {

// Every type the game's designer data can name: the engine's modules, the helper library and each folder of the
// game. The executable registers them once before anything loads; tests that read the shipped assets do the same.
void RegisterGameTypes(engine::TypeRegistry& registry);

}  // namespace game
