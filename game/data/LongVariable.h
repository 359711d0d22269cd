#pragma once

#include <cstdint>

#include "game/data/NumericVariable.h"

namespace game {

// Offered to designers as "Variable/Long": {"type": "LongVariable", "_value": 0}. The player's coins are one.
class LongVariable final : public NumericVariable<std::int64_t> {
 public:
  static const engine::TypeInfo& StaticType();

  // a + round((b − a) × t) in 64-bit arithmetic, the product in single precision (WholeLerp): the steps of a glide
  // are only as exact as 24 significant bits; its last set is exact.
  std::int64_t Lerp(std::int64_t a, std::int64_t b, float t) const override;
};

}  // namespace game
