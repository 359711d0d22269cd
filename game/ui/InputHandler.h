#pragma once

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/ui/DragHandler.h"
#include "engine/ui/PointerDownHandler.h"
#include "engine/ui/PointerUpHandler.h"

namespace engine {
class TypeInfo;
}

namespace game {

class UIJoystick;
class VectorSlot;

// The single source of the player's input during a race, on the input surface: a UI element covering the play area
// (an invisible raycast-target image) to which the EventSystem delivers presses, drags and releases. It steers in
// one of two modes, drag mode (press, drag and release anywhere) or joystick mode (a floating joystick that jumps to
// the finger); the mode is whether the joystick widget's object is active. Every event goes on to
// GameplayManager::Instance(), when one is registered, after the handler's own state has changed.
//
//   {"type": "InputHandler", "joystick": {"ref": "joystick", "component": "UIJoystick"},
//    "joystickAxis": {"asset": "ui/joystick-axis.json"}}
//
// joystickAxis is the joystick's published deflection: while the handler is enabled, every set of it reaches
// OnJoystickChanged. In joystick mode the finger that took the joystick owns it until lifted: presses, drags and
// releases of other fingers are ignored, so a second finger neither moves the joystick nor lets it go.
// The joystick reference is the scene's to set; Main thread only.
class InputHandler : public engine::Component,
                     public engine::PointerDownHandler,
                     public engine::DragHandler,
                     public engine::PointerUpHandler {
 public:
  static const engine::TypeInfo& StaticType();

  engine::Ref<UIJoystick> joystick;      // the widget of joystick mode; the scene must set it
  engine::Ref<VectorSlot> joystickAxis;  // optional: the slot whose sets reach OnJoystickChanged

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

  // Joystick mode: axes (0, 0), the widget moved to the press point (world x, y; screen pixels on an overlay
  // canvas), its own press handler, then OnJoystickButton(true, axes). Drag mode: pointer down, then OnPointerDown.
  void OnPointerDown(const engine::PointerEventData& eventData) override;
  // Joystick mode: the widget's own drag handler only. Drag mode: dragging, then OnDrag.
  void OnDrag(const engine::PointerEventData& eventData) override;
  // Joystick mode: OnJoystickButton(false, axes as they were), axes (0, 0), the widget's own release handler, the
  // widget back at its resting place. Drag mode: after a drag one last OnDrag with the release event, then not
  // dragging, pointer up, OnPointerUp.
  void OnPointerUp(const engine::PointerEventData& eventData) override;
  // In either mode: the axes, then OnJoystickChanged(value).
  void OnJoystickChanged(const glm::vec2& value);

 private:
  // Takes the widget's resting place, joystickInitialPosition.
  void OnFirstFrame() override;
  void OnEnable() override;
  void OnDisable() override;

  UIJoystick& Joystick(const char* operation) const;

  glm::vec3 joystickInitialPosition{0};  // world position of the widget before the first frame; screen pixels
  bool isDragging = false;
  bool isPointerDown = false;
  glm::vec2 joystickAxes{0};
  engine::Ref<VectorSlot> subscribedAxis;
  engine::SubscriptionToken axisToken = 0;
};

}  // namespace game
