/*
 * Hands the navigation surface and agent component types to the caller's registry, keeping no
 * state itself.
 */
#include "engine/nav/RegisterNavTypes.h"

#include "engine/data/TypeRegistry.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshSurface.h"

namespace engine {

void RegisterNavTypes(TypeRegistry& registry) {
  registry.Register<NavMeshSurface>();
  registry.Register<NavMeshAgent>();
}

}  // namespace engine
