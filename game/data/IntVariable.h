#pragma once

#include <cstdint>

#include "game/data/NumericVariable.h"

namespace game {

// Offered to designers as "Variable/Int": {"type": "IntVariable", "_value": 3}.
class IntVariable final : public NumericVariable<std::int32_t> {
 public:
  static const engine::TypeInfo& StaticType();

  // a + round((b − a) × t) in 32-bit arithmetic, the product in single precision (WholeLerp).
  std::int32_t Lerp(std::int32_t a, std::int32_t b, float t) const override;
};

}  // namespace game
