#include "engine/physics/CircleCollider2D.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Errors.h"
#include "engine/data/TypeInfo.h"

namespace engine {

void CircleCollider2D::SetRadius(float radius) {
  if (!(radius >= 0.0f) || !std::isfinite(radius)) {
    throw InvalidOperationError(
        fmt::format("CircleCollider2D::SetRadius(): {}: {} is not a radius >= 0", OwnerDescription(), radius));
  }
  radius_ = radius;
}

Shape2D CircleCollider2D::Geometry(const glm::vec2& scale) const {
  Shape2D shape;
  shape.count = 1;
  shape.points[0] = Offset() * scale;
  shape.radius = radius_ * std::max(scale.x, scale.y);
  return shape;
}

const TypeInfo& CircleCollider2D::StaticType() {
  static const TypeInfo type = TypeInfo::Builder<CircleCollider2D>("CircleCollider2D")
                                   .Base<Collider2D>()
                                   .Field("radius", &CircleCollider2D::radius_)
                                   .Build();
  return type;
}

void CircleCollider2D::CheckValues() {
  Collider2D::CheckValues();
  SetRadius(radius_);
}

}  // namespace engine
