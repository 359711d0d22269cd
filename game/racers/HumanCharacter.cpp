/*
 * Turns touch and joystick input into headings for the base racer. A drag asks for its heading
 * straight from the event, measured from the one OnPointerDown() stored, so the touch must come
 * first. The joystick value is only kept, and applied in each physics step before the base step
 * runs.
 */
#include "game/racers/HumanCharacter.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/MathUtils.h"
#include "engine/data/Reflection.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Screen.h"
#include "engine/ui/PointerEventData.h"

namespace game {

const engine::TypeInfo& HumanCharacter::StaticType() {
  static const engine::TypeInfo type = engine::TypeInfo::Builder<HumanCharacter>("HumanCharacter")
                                           .Base<Character>()
                                           .Field("dragSensibility", &HumanCharacter::dragSensibility)
                                           .Field("joystickSensibility", &HumanCharacter::joystickSensibility)
                                           .Build();
  return type;
}

void HumanCharacter::OnPointerDown(const engine::PointerEventData& /*eventData*/) {
  dragInitAngle = engine::RotationToHeading(rb->Rotation());
}

void HumanCharacter::OnDrag(const engine::PointerEventData& eventData) {
  const float dx = eventData.position.x - eventData.pressPosition.x;
  const float height = static_cast<float>(GetEngine().GetSystem<engine::Screen>().Height());
  // Uses the whole travel since the press, so repeated events do not add up: from 30 degrees, 250
  // pixels on a screen 1000 high at 360 ask for 30 + 90 = 120.
  RotateTo(dragInitAngle + (dx * dragSensibility) / height);
}

void HumanCharacter::OnJoystickChanged(const glm::vec2& value) { joystickX = value.x; }

void HumanCharacter::OnPhysicsStep() {
  if (joystickX != 0.0f) {
    const float yaw = engine::RotationToHeading(rb->Rotation());
    const float dt = static_cast<float>(GetEngine().FixedDeltaTime());
    // Starts from the body's present yaw, so requests never pile up ahead of it: deflection 0.5 at
    // 180 deg/s over a 0.02 s step asks for 1.8 degrees more.
    RotateTo(yaw + dt * (joystickX * std::min(joystickSensibility, rotationSpeed)));
  }
  Character::OnPhysicsStep();
}

}  // namespace game
