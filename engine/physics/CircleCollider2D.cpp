/*
 * Checks a circle's radius and describes the circle as a single point with a radius. Geometry()
 * works from the current radius and offset on each call, so SetRadius() just tests and stores.
 */
#include "engine/physics/CircleCollider2D.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Errors.h"
#include "engine/data/TypeInfo.h"

namespace engine {

namespace {

// One reading of the radius for its setter, the switch-on step and loading; empty when it is fine.
std::string RadiusProblem(float radius) {
  // NaN fails the comparison and infinity fails isfinite(); a zero radius passes.
  return radius >= 0.0f && std::isfinite(radius) ? std::string() : fmt::format("{} is not a radius >= 0", radius);
}

void CheckCircleValues(const CircleCollider2D& circle, FieldProblems& problems) {
  problems.Check("radius", "CircleCollider2D::SetRadius()", RadiusProblem(circle.Radius()));
}

}  // namespace

void CircleCollider2D::SetRadius(float radius) {
  if (std::string problem = RadiusProblem(radius); !problem.empty()) {
    throw InvalidOperationError(fmt::format("CircleCollider2D::SetRadius(): {}: {}", OwnerDescription(), problem));
  }
  // A refused radius never gets here, so the old one stays in use.
  radius_ = radius;
}

Shape2D CircleCollider2D::Geometry(const glm::vec2& scale) const {
  Shape2D shape;
  shape.count = 1;
  shape.points[0] = Offset() * scale;
  // One radius cannot follow an uneven scale, so the larger axis wins: radius 0.5 at scale (2, 3)
  // becomes 1.5. The centre above still scales on each axis separately.
  shape.radius = radius_ * std::max(scale.x, scale.y);
  return shape;
}

const TypeInfo& CircleCollider2D::StaticType() {
  static const TypeInfo type = TypeInfo::Builder<CircleCollider2D>("CircleCollider2D")
                                   .Base<Collider2D>()
                                   .Field("radius", &CircleCollider2D::radius_)
                                   .Check(&CheckCircleValues)
                                   .Build();
  return type;
}

void CircleCollider2D::CheckValues() { StaticType().RequireValidValues(*this); }

}  // namespace engine
