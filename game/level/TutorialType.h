#pragma once

namespace engine {
struct EnumInfo;
}

namespace game {

// Which tutorial a level kind shows. Designer data only: nothing in the game reads it yet.
enum class TutorialType { None = 0 };

const engine::EnumInfo& ReflectEnum(TutorialType*);

}  // namespace game
