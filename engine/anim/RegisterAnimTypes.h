#pragma once

namespace engine {

class TypeRegistry;

// The animation components and the animation graph asset, for designer data.
void RegisterAnimTypes(TypeRegistry& registry);

}  // namespace engine
