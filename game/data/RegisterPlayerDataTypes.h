#pragma once

namespace engine {
class TypeRegistry;
}

namespace game {

// The observable variables: Variable (abstract) and the five kinds designers create, BoolVariable, FloatVariable,
// IntVariable, LongVariable and StringVariable (the create-menu entries "Variable/Bool" … "Variable/String").
void RegisterPlayerDataTypes(engine::TypeRegistry& registry);

}  // namespace game
