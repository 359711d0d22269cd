#pragma once

#include <glm/vec3.hpp>

namespace engine {

// A half-line for queries; the direction need not be unit length.
struct Ray {
  glm::vec3 origin{0.0f};
  glm::vec3 direction{0.0f, 0.0f, 1.0f};
};

}  // namespace engine
