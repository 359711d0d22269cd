#pragma once

#include <cstdint>
#include <glm/vec3.hpp>

namespace engine {

// A collider's volume as the physics world builds it, at the collider's world scale, centred on its own origin.
// Colliders whose descriptions are equal share one Bullet shape.
struct ShapeDescription {
  enum class Kind : std::uint8_t { Custom, Box, Sphere, CapsuleX, CapsuleY, CapsuleZ };
  Kind kind = Kind::Custom;  // Custom: the collider makes a shape of its own (Collider::MakeShape)
  // Box: half extents; sphere: x the radius; capsule: x the radius, y the length of the cylinder between the caps.
  glm::vec3 size{0.0f};

  bool operator==(const ShapeDescription&) const = default;
};

}  // namespace engine
