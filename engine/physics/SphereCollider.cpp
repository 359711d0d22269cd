/*
 * Holds a sphere's radius to one rule, finite and not negative, whether it arrives through the
 * setter or is read by the type's field check, and turns it into the description its shape is
 * built from.
 */
#include "engine/physics/SphereCollider.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Errors.h"
#include "engine/data/TypeInfo.h"

namespace engine {

namespace {

// One reading of the radius for its setter, the switch-on step and loading; empty when it is fine.
std::string RadiusProblem(float radius) {
  // NaN already fails the comparison; isfinite() is there for +infinity, which passes it.
  return radius >= 0.0f && std::isfinite(radius) ? std::string() : fmt::format("{} is not a radius >= 0", radius);
}

void CheckSphereValues(const SphereCollider& sphere, FieldProblems& problems) {
  problems.Check("radius", "SphereCollider::SetRadius()", RadiusProblem(sphere.Radius()));
}

}  // namespace

void SphereCollider::SetRadius(float radius) {
  if (std::string problem = RadiusProblem(radius); !problem.empty()) {
    throw InvalidOperationError(fmt::format("SphereCollider::SetRadius(): {}: {}", OwnerDescription(), problem));
  }
  radius_ = radius;
  GeometryChanged();
}

ShapeDescription SphereCollider::Shape(const glm::vec3& scale) const {
  // A radius of 0.5 at scale (1, 3, 2) gives 1.5. The unused y and z stay 0, so spheres of equal
  // radius compare equal and share one shape.
  return {ShapeDescription::Kind::Sphere, glm::vec3(radius_ * std::max({scale.x, scale.y, scale.z}), 0.0f, 0.0f)};
}

const TypeInfo& SphereCollider::StaticType() {
  static const TypeInfo type = TypeInfo::Builder<SphereCollider>("SphereCollider")
                                   .Base<Collider>()
                                   .Field("radius", &SphereCollider::radius_)
                                   .Check(&CheckSphereValues)
                                   .Build();
  return type;
}

void SphereCollider::CheckValues() { StaticType().RequireValidValues(*this); }

}  // namespace engine
