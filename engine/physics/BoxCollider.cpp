/*
 * Checks a box's size, stores it and turns it into the scaled half extents that describe its
 * shape. SetSize() and the field check attached to StaticType() go through one test, so both
 * refuse the same values.
 */
#include "engine/physics/BoxCollider.h"

#include <fmt/format.h>

#include <cmath>

#include "engine/core/Errors.h"
#include "engine/data/TypeInfo.h"

namespace engine {

namespace {

// One reading of the size for its setter, the switch-on step and loading; empty when it is fine.
std::string SizeProblem(const glm::vec3& size) {
  for (int axis = 0; axis < 3; ++axis) {
    // Written as a negation so that NaN, for which the comparison is false, is refused along with
    // negatives; isfinite() is then needed for infinity. Zero passes.
    if (!(size[axis] >= 0.0f) || !std::isfinite(size[axis])) {
      return fmt::format("({}, {}, {}) is not a size >= 0", size.x, size.y, size.z);
    }
  }
  return {};
}

void CheckBoxValues(const BoxCollider& box, FieldProblems& problems) {
  problems.Check("size", "BoxCollider::SetSize()", SizeProblem(box.Size()));
}

}  // namespace

void BoxCollider::SetSize(const glm::vec3& size) {
  if (std::string problem = SizeProblem(size); !problem.empty()) {
    throw InvalidOperationError(fmt::format("BoxCollider::SetSize(): {}: {}", OwnerDescription(), problem));
  }
  // Reached only with a valid size, so a refused one leaves the old value in place.
  size_ = size;
  GeometryChanged();
}

ShapeDescription BoxCollider::Shape(const glm::vec3& scale) const {
  // Half extents: size (2, 1, 4) at scale (1, 3, 0.5) gives (1, 1.5, 1).
  return {ShapeDescription::Kind::Box, size_ * scale * 0.5f};
}

const TypeInfo& BoxCollider::StaticType() {
  static const TypeInfo type = TypeInfo::Builder<BoxCollider>("BoxCollider")
                                   .Base<Collider>()
                                   .Field("size", &BoxCollider::size_)
                                   .Check(&CheckBoxValues)
                                   .Build();
  return type;
}

void BoxCollider::CheckValues() { StaticType().RequireValidValues(*this); }

}  // namespace engine
