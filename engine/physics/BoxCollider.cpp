#include "engine/physics/BoxCollider.h"

#include <fmt/format.h>

#include <cmath>

#include "engine/core/Errors.h"
#include "engine/data/TypeInfo.h"

namespace engine {

void BoxCollider::SetSize(const glm::vec3& size) {
  for (int axis = 0; axis < 3; ++axis) {
    if (!(size[axis] >= 0.0f) || !std::isfinite(size[axis])) {
      throw InvalidOperationError(fmt::format("BoxCollider::SetSize(): {}: ({}, {}, {}) is not a size >= 0",
                                              OwnerDescription(), size.x, size.y, size.z));
    }
  }
  size_ = size;
  GeometryChanged();
}

ShapeDescription BoxCollider::Shape(const glm::vec3& scale) const {
  return {ShapeDescription::Kind::Box, size_ * scale * 0.5f};
}

const TypeInfo& BoxCollider::StaticType() {
  static const TypeInfo type =
      TypeInfo::Builder<BoxCollider>("BoxCollider").Base<Collider>().Field("size", &BoxCollider::size_).Build();
  return type;
}

void BoxCollider::CheckValues() {
  Collider::CheckValues();
  SetSize(size_);
}

}  // namespace engine
