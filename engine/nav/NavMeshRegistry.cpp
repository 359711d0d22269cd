/*
 * Keeps a list of non-owning surface pointers and picks one for a position; a surface must be
 * removed before it is destroyed.
 */
#include "engine/nav/NavMeshRegistry.h"

#include <algorithm>

#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshSurface.h"

namespace engine {

NavMeshRegistry::NavMeshRegistry(Engine& /*engine*/) {}

void NavMeshRegistry::Add(NavMeshSurface& surface) {
  // Adding twice keeps the first place, as order decides in Find.
  if (std::find(surfaces_.begin(), surfaces_.end(), &surface) == surfaces_.end()) surfaces_.push_back(&surface);
}

void NavMeshRegistry::Remove(NavMeshSurface& surface) {
  surfaces_.erase(std::remove(surfaces_.begin(), surfaces_.end(), &surface), surfaces_.end());
}

NavMeshSurface* NavMeshRegistry::Find(const glm::vec3& position) const {
  for (NavMeshSurface* surface : surfaces_) {
    const NavMesh* mesh = surface->Mesh();
    if (!mesh) continue;
    const float margin = mesh->GetSettings().agentRadius;
    const glm::vec3 lo = mesh->BoundsMin(), hi = mesh->BoundsMax();
    // Height is ignored, so of two stacked meshes the earlier one wins.
    if (position.x >= lo.x - margin && position.x <= hi.x + margin && position.z >= lo.z - margin &&
        position.z <= hi.z + margin) {
      return surface;
    }
  }
  // This fallback may have no mesh; callers must check.
  return surfaces_.empty() ? nullptr : surfaces_.back();
}

}  // namespace engine
