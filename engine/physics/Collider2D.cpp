/*
 * Keeps a 2D collider registered with the query world for as long as it is switched on: enabling
 * checks its values and adds it, disabling or destruction takes it out. One finiteness test on the
 * offset serves both the setter, which throws before it stores anything, and the type's check,
 * which covers values written straight into the fields.
 */
#include "engine/physics/Collider2D.h"

#include <fmt/format.h>

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Errors.h"
#include "engine/data/TypeInfo.h"
#include "engine/physics/Physics2DWorld.h"

namespace engine {

namespace {

// One reading of the offset for its setter, the switch-on step and loading; empty when it is fine.
std::string OffsetProblem(const glm::vec2& offset) {
  if (std::isfinite(offset.x) && std::isfinite(offset.y)) return {};
  return fmt::format("({}, {}) is not finite", offset.x, offset.y);
}

void CheckCollider2DValues(const Collider2D& collider, FieldProblems& problems) {
  problems.Check("offset", "Collider2D::SetOffset()", OffsetProblem(collider.Offset()));
}

}  // namespace

Collider2D::Collider2D() = default;

Collider2D::~Collider2D() {
  // world_ is set only while the collider is registered and Remove clears it, so destruction after
  // OnDisable does nothing here.
  if (world_) world_->Remove(*this);
}

void Collider2D::SetOffset(const glm::vec2& offset) {
  if (std::string problem = OffsetProblem(offset); !problem.empty()) {
    throw InvalidOperationError(fmt::format("Collider2D::SetOffset(): {}: {}", OwnerDescription(), problem));
  }
  offset_ = offset;
}

const TypeInfo& Collider2D::StaticType() {
  static const TypeInfo type = TypeInfo::Builder<Collider2D>("Collider2D")
                                   .Field("isTrigger", &Collider2D::isTrigger_)
                                   .Field("offset", &Collider2D::offset_)
                                   .Check(&CheckCollider2DValues)
                                   .Build();
  return type;
}

void Collider2D::CheckValues() { StaticType().RequireValidValues(*this); }

void Collider2D::OnEnable() {
  // Must come before Add, which builds the Box2D bounds from the geometry at once.
  CheckValues();
  GetEngine().GetSystem<Physics2DWorld>().Add(*this);
}

void Collider2D::OnDisable() {
  if (world_) world_->Remove(*this);
}

}  // namespace engine
