#pragma once

#include <glm/vec2.hpp>

#include "game/racers/Character.h"

namespace engine {
struct PointerEventData;
class TypeInfo;
}  // namespace engine

namespace game {

// The player's racer: a Character whose heading follows the player's finger, in either input mode. Dragging asks
// for the heading at the touch turned by the finger's horizontal travel since the touch; the virtual joystick's
// sideways deflection turns it at a rate. The gameplay manager forwards the events only while a race runs with
// input on; speed, flight and everything else are the base racer's.
//
//   {"type": "HumanCharacter", "dragSensibility": 360, "joystickSensibility": 180, "runSpeed": 10, ...}
class HumanCharacter : public Character {
 public:
  static const engine::TypeInfo& StaticType();

  float dragSensibility = 360.0f;      // deg of turn per drag as long as the screen is high
  float joystickSensibility = 180.0f;  // deg/s at a deflection of 1; never more than rotationSpeed

  // Drag mode: remembers the body's heading at the touch. The event's content is not used.
  void OnPointerDown(const engine::PointerEventData& eventData);
  // Drag mode: asks for the heading at the touch + (Δx × dragSensibility) / screen height, Δx the current minus the
  // press position in pixels (right is positive). Vertical movement never steers.
  void OnDrag(const engine::PointerEventData& eventData);
  // Joystick mode: keeps the sideways deflection; y is not used. 0 stops joystick steering.
  void OnJoystickChanged(const glm::vec2& value);

 protected:
  // With a deflection, asks for the heading turned by one step at deflection × min(joystickSensibility,
  // rotationSpeed), which the base step then reaches at once (the deflection is at most 1 long); then the base step.
  void OnPhysicsStep() override;

 private:
  // Neither is cleared by a reset or the end of a race.
  float dragInitAngle = 0.0f;  // deg; the heading at the touch
  float joystickX = 0.0f;      // the deflection last forwarded
};

}  // namespace game
