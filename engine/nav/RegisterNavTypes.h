#pragma once

namespace engine {

class TypeRegistry;

// The navigation components, for designer data.
void RegisterNavTypes(TypeRegistry& registry);

}  // namespace engine
