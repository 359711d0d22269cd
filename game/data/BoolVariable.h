#pragma once

#include "game/data/Variable.h"

namespace game {

// Offered to designers as "Variable/Bool": {"type": "BoolVariable", "_value": true}.
class BoolVariable final : public Variable<bool> {
 public:
  static const engine::TypeInfo& StaticType();
};

}  // namespace game
