#pragma once

#include <optional>
#include <string>

#include "game/data/Variable.h"

namespace game {

// Offered to designers as "Variable/String": {"type": "StringVariable", "_value": "Go!"}. It may hold no text at
// all ("_value": null, the start value when the asset leaves it out), which is not the empty text.
class StringVariable final : public Variable<std::optional<std::string>> {
 public:
  static const engine::TypeInfo& StaticType();
};

}  // namespace game
