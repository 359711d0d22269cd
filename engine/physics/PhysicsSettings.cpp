/*
 * Reads, edits and validates the 32 by 32 layer matrices, one for 3D and one for 2D, each row a
 * bit mask. The setters write both halves of a pair, and Validate catches matrices that were
 * filled in directly and disagree.
 */
#include "engine/physics/PhysicsSettings.h"

#include <fmt/format.h>

#include <cmath>

#include "engine/core/Errors.h"

namespace engine {
namespace {

// Runs before a layer is used as an array index or shift count; outside 0..31 either would be
// undefined.
void CheckLayer(const char* operation, int layer) {
  if (layer < 0 || layer > 31) {
    throw IndexOutOfRangeError(fmt::format("PhysicsSettings::{}(): layer {} is outside 0..31", operation, layer));
  }
}

// For layers 2 and 5, row 2 gets bit 5 and row 5 gets bit 2. With a equal to b both lines touch
// the same bit.
void SetPair(std::array<std::uint32_t, 32>& matrix, int a, int b, bool collide) {
  if (collide) {
    matrix[a] |= 1u << b;
    matrix[b] |= 1u << a;
  } else {
    matrix[a] &= ~(1u << b);
    matrix[b] &= ~(1u << a);
  }
}

// Compares each pair once, starting above the diagonal, since a layer cannot disagree with itself.
void CheckSymmetric(const char* field, const std::array<std::uint32_t, 32>& matrix) {
  for (int a = 0; a < 32; ++a) {
    for (int b = a + 1; b < 32; ++b) {
      if (((matrix[a] >> b) & 1u) != ((matrix[b] >> a) & 1u)) {
        throw InvalidOperationError(fmt::format(
            "PhysicsSettings::Validate(): {}: layers {} and {} disagree on whether they collide", field, a, b));
      }
    }
  }
}

}  // namespace

std::array<std::uint32_t, 32> PhysicsSettings::AllLayers() {
  std::array<std::uint32_t, 32> all{};
  all.fill(0xFFFFFFFFu);
  return all;
}

// Reading row a alone is enough as long as the matrix is symmetric.
bool PhysicsSettings::LayersCollide(int a, int b) const {
  CheckLayer("LayersCollide", a);
  CheckLayer("LayersCollide", b);
  return (layerCollisionMatrix[a] >> b) & 1u;
}

void PhysicsSettings::SetLayersCollide(int a, int b, bool collide) {
  CheckLayer("SetLayersCollide", a);
  CheckLayer("SetLayersCollide", b);
  SetPair(layerCollisionMatrix, a, b, collide);
}

bool PhysicsSettings::LayersCollide2D(int a, int b) const {
  CheckLayer("LayersCollide2D", a);
  CheckLayer("LayersCollide2D", b);
  return (layerCollisionMatrix2D[a] >> b) & 1u;
}

void PhysicsSettings::SetLayersCollide2D(int a, int b, bool collide) {
  CheckLayer("SetLayersCollide2D", a);
  CheckLayer("SetLayersCollide2D", b);
  SetPair(layerCollisionMatrix2D, a, b, collide);
}

void PhysicsSettings::Validate() const {
  if (!std::isfinite(gravity.x) || !std::isfinite(gravity.y) || !std::isfinite(gravity.z)) {
    throw InvalidOperationError(fmt::format("PhysicsSettings::Validate(): gravity: ({}, {}, {}) is not finite",
                                            gravity.x, gravity.y, gravity.z));
  }
  CheckSymmetric("layerCollisionMatrix", layerCollisionMatrix);
  CheckSymmetric("layerCollisionMatrix2D", layerCollisionMatrix2D);
}

}  // namespace engine
