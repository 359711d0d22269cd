#pragma once

namespace engine {

class TypeRegistry;

// The physics components and the settings asset, for designer data.
void RegisterPhysicsTypes(TypeRegistry& registry);

}  // namespace engine
