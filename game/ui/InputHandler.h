#pragma once

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class TypeInfo;
}

namespace game {

class UIJoystick;

// The single source of the player's input during a race, on the UI element that receives the touches. It steers in
// one of two modes: drag mode (press, drag and release anywhere) or joystick mode (a floating joystick that jumps
// to the finger). The mode is not stored here: it is whether the joystick widget's object is active.
//
//   {"type": "InputHandler", "joystick": {"ref": "joystick", "component": "UIJoystick"}}
//
// The pointer and joystick events, and their forwarding to the gameplay manager, come with the UI toolkit's event
// dispatch. Main thread only.
class InputHandler : public engine::Component {
 public:
  static const engine::TypeInfo& StaticType();

  engine::Ref<UIJoystick> joystick;  // the widget of joystick mode; the scene must set it

  // Joystick mode: the widget's own object is active (its own flag; an inactive parent does not count). Setting it
  // activates or deactivates that object, which shows or hides the widget; the pointer state is left as it is and
  // the next event is handled in the new mode. NullReferenceError or MissingReferenceError without a live joystick.
  bool UseJoystick() const;
  void SetUseJoystick(bool useJoystick);

  // A drag has been seen since the last press in drag mode.
  bool IsDragging() const { return isDragging; }
  // A finger is down in drag mode.
  bool IsPointerDown() const { return isPointerDown; }
  // The joystick's last value; (0, 0) when made and whenever the stick is pressed or released.
  glm::vec2 JoystickAxes() const { return joystickAxes; }

 private:
  // Takes the widget's resting place, joystickInitialPosition.
  void OnFirstFrame() override;

  UIJoystick& Joystick(const char* operation) const;

  glm::vec3 joystickInitialPosition{0};  // world position of the widget before the first frame; screen pixels
  bool isDragging = false;
  bool isPointerDown = false;
  glm::vec2 joystickAxes{0};
};

}  // namespace game
