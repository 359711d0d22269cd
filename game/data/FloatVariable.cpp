/*
 * Describes FloatVariable to reflection and supplies its interpolation.
 */
#include "game/data/FloatVariable.h"

#include "engine/data/Reflection.h"

namespace game {

const engine::TypeInfo& FloatVariable::StaticType() {
  static const engine::TypeInfo type =
      engine::TypeInfo::Builder<FloatVariable>("FloatVariable").Base<NumericVariable<float>>().Build();
  return type;
}

// t is not clamped: a = 2, b = 4, t = 1.5 gives 5.
float FloatVariable::Lerp(float a, float b, float t) const { return a + (b - a) * t; }

}  // namespace game
