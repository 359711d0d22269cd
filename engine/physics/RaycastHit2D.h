#pragma once

#include <glm/vec2.hpp>

#include "engine/core/Ref.h"

namespace engine {

class Collider2D;

// One hit of a 2D ray or shape cast, or of a 3D ray meeting 2D colliders. A cast that starts overlapping a
// collider reports it at distance 0 with the origin as point and the reversed direction as normal.
struct RaycastHit2D {
  glm::vec2 point{0.0f};   // world x, y
  glm::vec2 normal{0.0f};  // unit, facing the query; (0, 0) for a 3D ray's intersection
  float distance = 0.0f;   // along the cast, world units
  float fraction = 0.0f;   // of the cast's length; 0 for an unlimited cast
  Ref<Collider2D> collider;
};

}  // namespace engine
