/*
 * Makes ActionsSequence known to the caller's registry; a further helper component needs its own
 * Register call here.
 */
#include "game/helpers/RegisterHelperTypes.h"

#include "engine/data/TypeRegistry.h"
#include "game/helpers/ActionsSequence.h"

namespace SceneHelpers {

void RegisterHelperTypes(engine::TypeRegistry& registry) { registry.Register<ActionsSequence>(); }

}  // namespace SceneHelpers
