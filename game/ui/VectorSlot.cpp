/*
 * Registers the slot type and implements its setter, which stores before it notifies, so a
 * listener calling Value() reads the new value.
 */
#include "game/ui/VectorSlot.h"

#include "engine/data/Reflection.h"

namespace game {

const engine::TypeInfo& VectorSlot::StaticType() {
  static const engine::TypeInfo type = engine::TypeInfo::Builder<VectorSlot>("VectorSlot").Build();
  return type;
}

void VectorSlot::SetValue(const glm::vec2& newValue) {
  value = newValue;
  onValueChanged.Invoke(value);
}

}  // namespace game
