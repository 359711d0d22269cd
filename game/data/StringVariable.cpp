/*
 * Builds the string variable's type description once, on the first call, with the optional-text
 * variable as its base.
 */
#include "game/data/StringVariable.h"

#include "engine/data/Reflection.h"
#include "game/data/OptionalTextTraits.h"

namespace game {

const engine::TypeInfo& StringVariable::StaticType() {
  static const engine::TypeInfo type =
      engine::TypeInfo::Builder<StringVariable>("StringVariable").Base<Variable<std::optional<std::string>>>().Build();
  return type;
}

}  // namespace game
