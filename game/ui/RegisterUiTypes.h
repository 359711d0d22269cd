#pragma once

namespace engine {
class TypeRegistry;
}

namespace game {

// The presentation and input components: the screens, UIManager, InputHandler and UIJoystick.
void RegisterUiTypes(engine::TypeRegistry& registry);

}  // namespace game
