/*
 * Checks a capsule's radius, height and axis and turns them into a scaled shape description. Each
 * setter tests its value, stores it and then reports the change, so the rebuild sees the new
 * value. The field check behind StaticType() uses the same tests on all three fields.
 */
#include "engine/physics/CapsuleCollider.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Errors.h"
#include "engine/data/TypeInfo.h"

namespace engine {

namespace {

// One reading of each value for its setter, the switch-on step and loading; empty when the value is fine.
std::string RadiusProblem(float radius) {
  // NaN fails the first comparison and infinity the second; a zero radius is allowed.
  return radius >= 0.0f && std::isfinite(radius) ? std::string() : fmt::format("{} is not a radius >= 0", radius);
}

std::string HeightProblem(float height) {
  return height >= 0.0f && std::isfinite(height) ? std::string() : fmt::format("{} is not a height >= 0", height);
}

std::string DirectionProblem(int axis) {
  // The upper limit matters beyond the message: Shape() uses the axis as an index into the scale
  // and the table of kinds.
  return axis >= 0 && axis <= 2 ? std::string() : fmt::format("axis {} is not 0, 1 or 2", axis);
}

void CheckCapsuleValues(const CapsuleCollider& capsule, FieldProblems& problems) {
  // Each value is checked by itself; a height shorter than the two caps is no problem here, since
  // Shape() copes with it.
  problems.Check("radius", "CapsuleCollider::SetRadius()", RadiusProblem(capsule.Radius()));
  problems.Check("height", "CapsuleCollider::SetHeight()", HeightProblem(capsule.Height()));
  problems.Check("direction", "CapsuleCollider::SetDirection()", DirectionProblem(capsule.Direction()));
}

}  // namespace

void CapsuleCollider::SetRadius(float radius) {
  if (std::string problem = RadiusProblem(radius); !problem.empty()) {
    throw InvalidOperationError(fmt::format("CapsuleCollider::SetRadius(): {}: {}", OwnerDescription(), problem));
  }
  // Stored only after the test, so a refused radius changes nothing.
  radius_ = radius;
  GeometryChanged();
}

void CapsuleCollider::SetHeight(float height) {
  if (std::string problem = HeightProblem(height); !problem.empty()) {
    throw InvalidOperationError(fmt::format("CapsuleCollider::SetHeight(): {}: {}", OwnerDescription(), problem));
  }
  height_ = height;
  GeometryChanged();
}

void CapsuleCollider::SetDirection(int axis) {
  if (std::string problem = DirectionProblem(axis); !problem.empty()) {
    throw InvalidOperationError(fmt::format("CapsuleCollider::SetDirection(): {}: {}", OwnerDescription(), problem));
  }
  direction_ = axis;
  GeometryChanged();
}

ShapeDescription CapsuleCollider::Shape(const glm::vec3& scale) const {
  const float along = scale[direction_];
  // The caps must stay round, so the larger of the two cross scales applies to both. For axis 1
  // the indices are 2 and 0, z and x.
  const float across = std::max(scale[(direction_ + 1) % 3], scale[(direction_ + 2) % 3]);
  const float radius = radius_ * across;
  // The description wants the straight part without caps. Radius 0.5 and height 2 along y at scale
  // (1, 3, 2) give radius 1 and cylinder 2 * 3 - 2 = 4. Radius 1 and height 1 unscaled would give
  // -1, clamped to 0: a sphere.
  const float cylinder = std::max(height_ * along - 2.0f * radius, 0.0f);
  // The order must match the axis numbers 0, 1 and 2, as direction_ indexes it.
  constexpr ShapeDescription::Kind kinds[] = {ShapeDescription::Kind::CapsuleX, ShapeDescription::Kind::CapsuleY,
                                              ShapeDescription::Kind::CapsuleZ};
  // Capsule kinds carry the radius in x and the cylinder length in y; z is left at 0.
  return {kinds[direction_], glm::vec3(radius, cylinder, 0.0f)};
}

const TypeInfo& CapsuleCollider::StaticType() {
  static const TypeInfo type = TypeInfo::Builder<CapsuleCollider>("CapsuleCollider")
                                   .Base<Collider>()
                                   .Field("radius", &CapsuleCollider::radius_)
                                   .Field("height", &CapsuleCollider::height_)
                                   .Field("direction", &CapsuleCollider::direction_)
                                   .Check(&CheckCapsuleValues)
                                   .Build();
  return type;
}

void CapsuleCollider::CheckValues() { StaticType().RequireValidValues(*this); }

}  // namespace engine
