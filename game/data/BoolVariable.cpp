/*
 * Builds BoolVariable's type description once, on first use, with Variable<bool> as its base.
 */
#include "game/data/BoolVariable.h"

#include "engine/data/Reflection.h"

namespace game {

const engine::TypeInfo& BoolVariable::StaticType() {
  static const engine::TypeInfo type =
      engine::TypeInfo::Builder<BoolVariable>("BoolVariable").Base<Variable<bool>>().Build();
  return type;
}

}  // namespace game
