#pragma once

#include <glm/vec3.hpp>

#include "engine/core/Ref.h"

namespace engine {

class Collider;

// One hit of a 3D ray or shape cast. A cast that starts overlapping a collider reports it at distance 0 with the
// cast's origin as point and the reversed direction as normal.
struct RaycastHit {
  glm::vec3 point{0.0f};   // world
  glm::vec3 normal{0.0f};  // world, unit, facing the query
  float distance = 0.0f;   // along the cast's direction, world units
  Ref<Collider> collider;
};

}  // namespace engine
