/*
 * Stores a flag before announcing it, so a listener that calls Value() during the event already
 * reads the new state.
 */
#include "game/ui/BoolSlot.h"

#include "engine/data/Reflection.h"

namespace game {

const engine::TypeInfo& BoolSlot::StaticType() {
  static const engine::TypeInfo type = engine::TypeInfo::Builder<BoolSlot>("BoolSlot").Build();
  return type;
}

void BoolSlot::SetValue(bool newValue) {
  value = newValue;
  onValueChanged.Invoke(value);
}

}  // namespace game
