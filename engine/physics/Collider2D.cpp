#include "engine/physics/Collider2D.h"

#include <fmt/format.h>

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Errors.h"
#include "engine/data/TypeInfo.h"
#include "engine/physics/Physics2DWorld.h"

namespace engine {

Collider2D::Collider2D() = default;

Collider2D::~Collider2D() {
  if (world_) world_->Remove(*this);
}

void Collider2D::SetOffset(const glm::vec2& offset) {
  if (!std::isfinite(offset.x) || !std::isfinite(offset.y)) {
    throw InvalidOperationError(
        fmt::format("Collider2D::SetOffset(): {}: ({}, {}) is not finite", OwnerDescription(), offset.x, offset.y));
  }
  offset_ = offset;
}

const TypeInfo& Collider2D::StaticType() {
  static const TypeInfo type = TypeInfo::Builder<Collider2D>("Collider2D")
                                   .Field("isTrigger", &Collider2D::isTrigger_)
                                   .Field("offset", &Collider2D::offset_)
                                   .Build();
  return type;
}

void Collider2D::CheckValues() { SetOffset(offset_); }

void Collider2D::OnEnable() {
  CheckValues();
  GetEngine().GetSystem<Physics2DWorld>().Add(*this);
}

void Collider2D::OnDisable() {
  if (world_) world_->Remove(*this);
}

}  // namespace engine
