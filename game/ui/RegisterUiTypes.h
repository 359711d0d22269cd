#pragma once

namespace engine {
class TypeRegistry;
}

namespace game {

// The presentation and input types: the screens, UIManager, InputHandler, UIJoystick with its data slots, the
// tutorial hand, the world-position marker base, the camera controller and the parameter panel with its rows.
void RegisterUiTypes(engine::TypeRegistry& registry);

}  // namespace game
