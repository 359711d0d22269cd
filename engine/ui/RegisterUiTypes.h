#pragma once

namespace engine {

class TypeRegistry;

// The UI components, for designer data.
void RegisterUiTypes(TypeRegistry& registry);

}  // namespace engine
