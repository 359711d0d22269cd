/*
 * Turns a 2D capsule's size and direction into one or two points with a radius around them. Make()
 * builds the shape about the origin, and Geometry() feeds it the scaled size, then moves the
 * points by the scaled offset. SetSize() refuses sizes by the same test as the field check behind
 * StaticType().
 */
#include "engine/physics/CapsuleCollider2D.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Errors.h"
#include "engine/data/EnumInfo.h"
#include "engine/data/TypeInfo.h"

namespace engine {

namespace {

// One reading of the size for its setter, the switch-on step and loading; empty when it is fine.
std::string SizeProblem(const glm::vec2& size) {
  // Zero is accepted on either axis; NaN fails the comparisons and infinity fails isfinite().
  if (size.x >= 0.0f && size.y >= 0.0f && std::isfinite(size.x) && std::isfinite(size.y)) return {};
  return fmt::format("({}, {}) is not a size >= 0", size.x, size.y);
}

void CheckCapsule2DValues(const CapsuleCollider2D& capsule, FieldProblems& problems) {
  problems.Check("size", "CapsuleCollider2D::SetSize()", SizeProblem(capsule.Size()));
}

}  // namespace

void CapsuleCollider2D::SetSize(const glm::vec2& size) {
  if (std::string problem = SizeProblem(size); !problem.empty()) {
    throw InvalidOperationError(fmt::format("CapsuleCollider2D::SetSize(): {}: {}", OwnerDescription(), problem));
  }
  size_ = size;
}

Shape2D CapsuleCollider2D::Make(const glm::vec2& size, CapsuleDirection direction) {
  Shape2D shape;
  const bool vertical = direction == CapsuleDirection::Vertical;
  // The width across the direction sets the radius, even when it is the longer side.
  const float across = vertical ? size.x : size.y;
  const float along = vertical ? size.y : size.x;
  shape.radius = across * 0.5f;
  // No longer than it is wide: a circle as wide as the capsule.
  const float reach = std::max(along * 0.5f - shape.radius, 0.0f);
  // The exact comparison works because the clamp above yields 0 itself. Size (1, 3) lying
  // horizontal has radius 1.5 and reach 0.5 - 1.5, clamped to 0, so it becomes a circle.
  if (reach == 0.0f) {
    shape.count = 1;
    shape.points[0] = glm::vec2(0.0f);
    return shape;
  }
  shape.count = 2;
  // The points are the centres of the end caps. Size (1, 3) upright has radius 0.5 and reach 1, so
  // points at y -1 and 1 plus the radius span the whole height of 3.
  shape.points[0] = vertical ? glm::vec2(0, -reach) : glm::vec2(-reach, 0);
  shape.points[1] = vertical ? glm::vec2(0, reach) : glm::vec2(reach, 0);
  return shape;
}

Shape2D CapsuleCollider2D::Geometry(const glm::vec2& scale) const {
  // The size is scaled before the capsule is made, so the ends stay round under an uneven scale.
  Shape2D shape = Make(size_ * scale, direction_);
  const glm::vec2 c = Offset() * scale;
  for (int i = 0; i < shape.count; ++i) shape.points[i] += c;
  return shape;
}

const EnumInfo& ReflectEnum(CapsuleCollider2D::CapsuleDirection*) {
  // The numbers must match the enumerators' values. The function's pointer parameter is unnamed
  // and unused: its type alone picks this overload.
  static const EnumInfo info{"CapsuleDirection", {{"Vertical", 0}, {"Horizontal", 1}}};
  return info;
}

const TypeInfo& CapsuleCollider2D::StaticType() {
  static const TypeInfo type = TypeInfo::Builder<CapsuleCollider2D>("CapsuleCollider2D")
                                   .Base<Collider2D>()
                                   .Field("size", &CapsuleCollider2D::size_)
                                   .Field("direction", &CapsuleCollider2D::direction_)
                                   .Check(&CheckCapsule2DValues)
                                   .Build();
  return type;
}

void CapsuleCollider2D::CheckValues() { StaticType().RequireValidValues(*this); }

}  // namespace engine
