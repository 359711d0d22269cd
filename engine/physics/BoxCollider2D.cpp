/*
 * Checks a 2D box's size and turns it, with the collider's offset and a given scale, into a
 * four-cornered polygon. Geometry() works the corners out from the current fields on each call,
 * while SetSize() just checks and stores.
 */
#include "engine/physics/BoxCollider2D.h"

#include <fmt/format.h>

#include <cmath>

#include "engine/core/Errors.h"
#include "engine/data/TypeInfo.h"

namespace engine {

namespace {

// One reading of the size for its setter, the switch-on step and loading; empty when it is fine.
std::string SizeProblem(const glm::vec2& size) {
  // NaN fails the >= tests, so isfinite() matters for infinity.
  if (size.x >= 0.0f && size.y >= 0.0f && std::isfinite(size.x) && std::isfinite(size.y)) return {};
  return fmt::format("({}, {}) is not a size >= 0", size.x, size.y);
}

void CheckBox2DValues(const BoxCollider2D& box, FieldProblems& problems) {
  problems.Check("size", "BoxCollider2D::SetSize()", SizeProblem(box.Size()));
}

}  // namespace

void BoxCollider2D::SetSize(const glm::vec2& size) {
  if (std::string problem = SizeProblem(size); !problem.empty()) {
    throw InvalidOperationError(fmt::format("BoxCollider2D::SetSize(): {}: {}", OwnerDescription(), problem));
  }
  size_ = size;
}

Shape2D BoxCollider2D::Geometry(const glm::vec2& scale) const {
  const glm::vec2 half = size_ * scale * 0.5f;
  // The offset scales with the size. Size (2, 1), offset (1, 0) and scale (3, 2) give half (3, 1)
  // and centre (3, 0), so the corners span (0, -1) to (6, 1).
  const glm::vec2 c = Offset() * scale;
  Shape2D shape;
  shape.count = 4;
  // The corners run counter-clockwise with y up, starting at the lowest x and y; a zero size still
  // yields four points, some coinciding.
  shape.points[0] = c + glm::vec2(-half.x, -half.y);
  shape.points[1] = c + glm::vec2(half.x, -half.y);
  shape.points[2] = c + glm::vec2(half.x, half.y);
  shape.points[3] = c + glm::vec2(-half.x, half.y);
  return shape;
}

const TypeInfo& BoxCollider2D::StaticType() {
  static const TypeInfo type = TypeInfo::Builder<BoxCollider2D>("BoxCollider2D")
                                   .Base<Collider2D>()
                                   .Field("size", &BoxCollider2D::size_)
                                   .Check(&CheckBox2DValues)
                                   .Build();
  return type;
}

void BoxCollider2D::CheckValues() { StaticType().RequireValidValues(*this); }

}  // namespace engine
