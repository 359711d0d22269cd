#include "game/ui/InputHandler.h"

#include <fmt/format.h>

#include "engine/core/Errors.h"
#include "engine/core/SceneObject.h"
#include "engine/data/Reflection.h"
#include "game/ui/UIJoystick.h"

namespace game {

const engine::TypeInfo& InputHandler::StaticType() {
  static const engine::TypeInfo type =
      engine::TypeInfo::Builder<InputHandler>("InputHandler").Field("joystick", &InputHandler::joystick).Build();
  return type;
}

bool InputHandler::UseJoystick() const { return Joystick("UseJoystick").GetSceneObject().ActiveSelf(); }

void InputHandler::SetUseJoystick(bool useJoystick) {
  Joystick("SetUseJoystick").GetSceneObject().SetActive(useJoystick);
}

void InputHandler::OnFirstFrame() { joystickInitialPosition = Joystick("OnFirstFrame").GetTransform().Position(); }

UIJoystick& InputHandler::Joystick(const char* operation) const {
  if (UIJoystick* widget = joystick.Get()) return *widget;
  if (joystick.Destroyed()) {
    throw engine::MissingReferenceError(
        fmt::format("InputHandler::{}(): {}: the joystick has been destroyed", operation, OwnerDescription()));
  }
  throw engine::NullReferenceError(
      fmt::format("InputHandler::{}(): {}: no joystick is set", operation, OwnerDescription()));
}

}  // namespace game
