#include "engine/physics/CapsuleCollider.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Errors.h"
#include "engine/data/TypeInfo.h"

namespace engine {

void CapsuleCollider::SetRadius(float radius) {
  if (!(radius >= 0.0f) || !std::isfinite(radius)) {
    throw InvalidOperationError(
        fmt::format("CapsuleCollider::SetRadius(): {}: {} is not a radius >= 0", OwnerDescription(), radius));
  }
  radius_ = radius;
  GeometryChanged();
}

void CapsuleCollider::SetHeight(float height) {
  if (!(height >= 0.0f) || !std::isfinite(height)) {
    throw InvalidOperationError(
        fmt::format("CapsuleCollider::SetHeight(): {}: {} is not a height >= 0", OwnerDescription(), height));
  }
  height_ = height;
  GeometryChanged();
}

void CapsuleCollider::SetDirection(int axis) {
  if (axis < 0 || axis > 2) {
    throw InvalidOperationError(
        fmt::format("CapsuleCollider::SetDirection(): {}: axis {} is not 0, 1 or 2", OwnerDescription(), axis));
  }
  direction_ = axis;
  GeometryChanged();
}

ShapeDescription CapsuleCollider::Shape(const glm::vec3& scale) const {
  const float along = scale[direction_];
  const float across = std::max(scale[(direction_ + 1) % 3], scale[(direction_ + 2) % 3]);
  const float radius = radius_ * across;
  const float cylinder = std::max(height_ * along - 2.0f * radius, 0.0f);
  constexpr ShapeDescription::Kind kinds[] = {ShapeDescription::Kind::CapsuleX, ShapeDescription::Kind::CapsuleY,
                                              ShapeDescription::Kind::CapsuleZ};
  return {kinds[direction_], glm::vec3(radius, cylinder, 0.0f)};
}

const TypeInfo& CapsuleCollider::StaticType() {
  static const TypeInfo type = TypeInfo::Builder<CapsuleCollider>("CapsuleCollider")
                                   .Base<Collider>()
                                   .Field("radius", &CapsuleCollider::radius_)
                                   .Field("height", &CapsuleCollider::height_)
                                   .Field("direction", &CapsuleCollider::direction_)
                                   .Build();
  return type;
}

void CapsuleCollider::CheckValues() {
  Collider::CheckValues();
  SetRadius(radius_);
  SetHeight(height_);
  SetDirection(direction_);
}

}  // namespace engine
