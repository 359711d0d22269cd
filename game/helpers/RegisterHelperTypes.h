#pragma once

namespace engine {
class TypeRegistry;
}

namespace SceneHelpers {

// The helper library's scene components for designer data: ActionsSequence.
void RegisterHelperTypes(engine::TypeRegistry& registry);

}  // namespace SceneHelpers
