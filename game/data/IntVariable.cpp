/*
 * Describes IntVariable with NumericVariable<std::int32_t> as its base and hands interpolation to
 * WholeLerp, so the rounding is decided there.
 */
#include "game/data/IntVariable.h"

#include "engine/data/Reflection.h"
#include "game/data/WholeLerp.h"

namespace game {

const engine::TypeInfo& IntVariable::StaticType() {
  static const engine::TypeInfo type =
      engine::TypeInfo::Builder<IntVariable>("IntVariable").Base<NumericVariable<std::int32_t>>().Build();
  return type;
}

std::int32_t IntVariable::Lerp(std::int32_t a, std::int32_t b, float t) const { return WholeLerp(a, b, t); }

}  // namespace game
