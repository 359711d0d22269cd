#include "engine/render/RegisterRenderTypes.h"

#include "engine/data/TypeRegistry.h"
#include "engine/render/Camera.h"

namespace engine {

void RegisterRenderTypes(TypeRegistry& registry) { registry.Register<Camera>(); }

}  // namespace engine
