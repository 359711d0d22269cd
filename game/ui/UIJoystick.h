#pragma once

#include "engine/core/Component.h"

namespace engine {
class TypeInfo;
}

namespace game {

// The floating on-screen joystick of joystick mode, on its own UI object: the input handler's mode is whether that
// object is active (InputHandler::UseJoystick). Its knob, its press, drag and release handling and the deflection
// it publishes come with the UI toolkit; for now it marks the widget's object in the scene.
//
//   {"type": "UIJoystick"}
class UIJoystick : public engine::Component {
 public:
  static const engine::TypeInfo& StaticType();
};

}  // namespace game
