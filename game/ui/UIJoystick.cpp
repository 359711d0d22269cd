#include "game/ui/UIJoystick.h"

#include "engine/data/Reflection.h"

namespace game {

const engine::TypeInfo& UIJoystick::StaticType() {
  static const engine::TypeInfo type = engine::TypeInfo::Builder<UIJoystick>("UIJoystick").Build();
  return type;
}

}  // namespace game
