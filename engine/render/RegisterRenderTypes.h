#pragma once

namespace engine {

class TypeRegistry;

// The render components, for designer data.
void RegisterRenderTypes(TypeRegistry& registry);

}  // namespace engine
