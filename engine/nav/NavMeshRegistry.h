#pragma once

#include <glm/vec3.hpp>
#include <vector>

#include "engine/core/Engine.h"

namespace engine {

class NavMeshSurface;

// The navigation meshes of one engine that are switched on, for its agents to find.
class NavMeshRegistry final : public EngineSystem {
 public:
  explicit NavMeshRegistry(Engine& engine);

  void Add(NavMeshSurface& surface);
  void Remove(NavMeshSurface& surface);
  // The first surface whose mesh bounds, widened by its agent radius, hold `position` horizontally; else the last
  // one switched on; nullptr when none is on.
  NavMeshSurface* Find(const glm::vec3& position) const;
  std::size_t Count() const { return surfaces_.size(); }

 private:
  std::vector<NavMeshSurface*> surfaces_;  // in the order switched on
};

}  // namespace engine
