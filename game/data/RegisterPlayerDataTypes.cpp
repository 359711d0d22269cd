/*
 * Enters the untyped variable base and the five concrete kinds in the caller's registry; the typed
 * bases between them, such as Variable<bool>, are not entered here.
 */
#include "game/data/RegisterPlayerDataTypes.h"

#include "engine/data/TypeRegistry.h"
#include "game/data/BoolVariable.h"
#include "game/data/FloatVariable.h"
#include "game/data/IntVariable.h"
#include "game/data/LongVariable.h"
#include "game/data/StringVariable.h"

namespace game {

void RegisterPlayerDataTypes(engine::TypeRegistry& registry) {
  registry.Register<Variable<>>();
  registry.Register<BoolVariable>();
  registry.Register<FloatVariable>();
  registry.Register<IntVariable>();
  registry.Register<LongVariable>();
  registry.Register<StringVariable>();
}

}  // namespace game
