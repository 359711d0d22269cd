/*
 * Builds the 64-bit variable's type description on first use and leaves glide steps to WholeLerp:
 * 10 to 20 at 0.25 gives 12.
 */
#include "game/data/LongVariable.h"

#include "engine/data/Reflection.h"
#include "game/data/WholeLerp.h"

namespace game {

const engine::TypeInfo& LongVariable::StaticType() {
  static const engine::TypeInfo type =
      engine::TypeInfo::Builder<LongVariable>("LongVariable").Base<NumericVariable<std::int64_t>>().Build();
  return type;
}

std::int64_t LongVariable::Lerp(std::int64_t a, std::int64_t b, float t) const { return WholeLerp(a, b, t); }

}  // namespace game
