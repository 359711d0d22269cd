/*
 * Registers the render types that designer data can name: the camera, mesh renderer and blob
 * shadow, and the material they can use.
 */
#include "engine/render/RegisterRenderTypes.h"

#include "engine/data/TypeRegistry.h"
#include "engine/render/BlobShadow.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"

namespace engine {

void RegisterRenderTypes(TypeRegistry& registry) {
  registry.Register<Camera>();
  registry.Register<MeshRenderer>();
  registry.Register<BlobShadow>();
  registry.Register<Material>();
}

}  // namespace engine
