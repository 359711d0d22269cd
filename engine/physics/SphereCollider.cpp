#include "engine/physics/SphereCollider.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Errors.h"
#include "engine/data/TypeInfo.h"

namespace engine {

void SphereCollider::SetRadius(float radius) {
  if (!(radius >= 0.0f) || !std::isfinite(radius)) {
    throw InvalidOperationError(
        fmt::format("SphereCollider::SetRadius(): {}: {} is not a radius >= 0", OwnerDescription(), radius));
  }
  radius_ = radius;
  GeometryChanged();
}

ShapeDescription SphereCollider::Shape(const glm::vec3& scale) const {
  return {ShapeDescription::Kind::Sphere, glm::vec3(radius_ * std::max({scale.x, scale.y, scale.z}), 0.0f, 0.0f)};
}

const TypeInfo& SphereCollider::StaticType() {
  static const TypeInfo type = TypeInfo::Builder<SphereCollider>("SphereCollider")
                                   .Base<Collider>()
                                   .Field("radius", &SphereCollider::radius_)
                                   .Build();
  return type;
}

void SphereCollider::CheckValues() {
  Collider::CheckValues();
  SetRadius(radius_);
}

}  // namespace engine
