#pragma once

#include "game/data/NumericVariable.h"

namespace game {

// Offered to designers as "Variable/Float": {"type": "FloatVariable", "_value": 0.5}.
class FloatVariable final : public NumericVariable<float> {
 public:
  static const engine::TypeInfo& StaticType();

  // a + (b − a) × t in single precision.
  float Lerp(float a, float b, float t) const override;
};

}  // namespace game
