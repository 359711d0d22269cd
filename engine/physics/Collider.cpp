/*
 * Holds what all 3D colliders share: checked surface values, entry to and exit from the physics
 * world, and world bounds. Switching on checks the fields and hands the collider to the world's
 * membership, which setters then notify through GeometryChanged(). Switching off takes it out
 * again, and the destructor does so if that step was missed. Derived classes supply the shape.
 */
#include "engine/physics/Collider.h"

#include <btBulletDynamicsCommon.h>
#include <fmt/format.h>

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Errors.h"
#include "engine/data/TypeInfo.h"
#include "engine/physics/BulletMath.h"
#include "engine/physics/PhysicsMembership.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

namespace {

// One reading of each value for its setter, the switch-on step and loading; empty when the value is fine.
std::string CenterProblem(const glm::vec3& center) {
  if (std::isfinite(center.x) && std::isfinite(center.y) && std::isfinite(center.z)) return {};
  return fmt::format("({}, {}, {}) is not finite", center.x, center.y, center.z);
}

std::string FrictionProblem(float friction) {
  return friction >= 0.0f && std::isfinite(friction) ? std::string()
                                                     : fmt::format("{} is not a friction >= 0", friction);
}

std::string RestitutionProblem(float restitution) {
  // NaN fails both comparisons and the upper limit keeps infinity out, so no isfinite() is needed.
  return restitution >= 0.0f && restitution <= 1.0f ? std::string() : fmt::format("{} is outside 0..1", restitution);
}

void CheckColliderValues(const Collider& collider, FieldProblems& problems) {
  problems.Check("center", "Collider::SetCenter()", CenterProblem(collider.Center()));
  problems.Check("friction", "Collider::SetFriction()", FrictionProblem(collider.Friction()));
  problems.Check("restitution", "Collider::SetRestitution()", RestitutionProblem(collider.Restitution()));
}

}  // namespace

Collider::Collider() = default;

Collider::~Collider() {
  // A collider destroyed without its disable step must not stay in Bullet.
  destroying_ = true;
  // A collider switched on within a build scope may hold just a pending slot and no world yet; the
  // list would keep a dangling pointer if only world_ were tested.
  if (world_ || pendingIndex_ >= 0) GetEngine().FindSystem<PhysicsWorld>()->Membership().ColliderDestroyed(*this);
}

void Collider::SetIsTrigger(bool trigger) {
  // Setting the current value again causes no rebuild.
  if (trigger == isTrigger_) return;
  isTrigger_ = trigger;
  try {
    // The flag must already be changed here, as the world acts on the collider's current state.
    GeometryChanged();
  } catch (...) {
    // If the rebuild fails, the old flag returns before the error goes on, so IsTrigger() does not
    // report a change that failed.
    isTrigger_ = !trigger;
    throw;
  }
}

void Collider::SetCenter(const glm::vec3& center) {
  if (std::string problem = CenterProblem(center); !problem.empty()) {
    throw InvalidOperationError(fmt::format("Collider::SetCenter(): {}: {}", OwnerDescription(), problem));
  }
  center_ = center;
  GeometryChanged();
}

void Collider::SetFriction(float friction) {
  if (std::string problem = FrictionProblem(friction); !problem.empty()) {
    throw InvalidOperationError(fmt::format("Collider::SetFriction(): {}: {}", OwnerDescription(), problem));
  }
  // Friction and restitution take the same route as geometry, so changing them on a collider in a
  // world also asks for a rebuild.
  friction_ = friction;
  GeometryChanged();
}

void Collider::SetRestitution(float restitution) {
  if (std::string problem = RestitutionProblem(restitution); !problem.empty()) {
    throw InvalidOperationError(fmt::format("Collider::SetRestitution(): {}: {}", OwnerDescription(), problem));
  }
  restitution_ = restitution;
  GeometryChanged();
}

engine::Bounds Collider::Bounds() const {
  btVector3 lo, hi;
  // A collider on a body is measured where Bullet has that body now. Solids and triggers live in
  // separate Bullet objects, so the flag picks both the object and its compound.
  if (body_ && body_->body_) {
    const bool trigger = isTrigger_;
    const btCollisionObject& object = trigger ? *body_->sensor_ : *body_->body_;
    const btCompoundShape* compound = trigger ? body_->sensorCompound_.get() : body_->compound_.get();
    btTransform pose = object.getWorldTransform();
    // childIndex_ counts within the chosen compound, and the child transform places the volume in
    // the body's frame. Without a compound the object's own pose is enough.
    if (compound) pose = pose * compound->getChildTransform(childIndex_);
    shape_->getAabb(pose, lo, hi);
  } else if (world_) {
    // Static colliders use the placement the world last recorded, so a transform moved since then
    // does not show yet.
    shape_->getAabb(bullet::Pose(placePosition_, placeRotation_), lo, hi);
  } else {
    return {GetTransform().TransformPoint(center_), glm::vec3(0.0f)};
  }
  return engine::Bounds::FromMinMax(bullet::ToGlm(lo), bullet::ToGlm(hi));
}

// Reached when a collider describes its shape as Custom without overriding this; the other kinds
// use the world's shared shapes.
std::unique_ptr<btCollisionShape> Collider::MakeShape(const glm::vec3& /*scale*/) {
  throw NotSupportedError(
      fmt::format("Collider::MakeShape(): {}: the collider has no shape of its own", OwnerDescription()));
}

void Collider::CheckValues() { StaticType().RequireValidValues(*this); }

void Collider::OnEnable() {
  // Designer data bypasses the setters, so bad values must be stopped before membership sees the
  // collider. The call is virtual, so derived classes check their own fields too.
  CheckValues();
  GetEngine().GetSystem<PhysicsWorld>().Membership().AddCollider(*this);
}

const TypeInfo& Collider::StaticType() {
  static const TypeInfo type = TypeInfo::Builder<Collider>("Collider")
                                   .Field("isTrigger", &Collider::isTrigger_)
                                   .Field("center", &Collider::center_)
                                   .Field("friction", &Collider::friction_)
                                   .Field("restitution", &Collider::restitution_)
                                   .Check(&CheckColliderValues)
                                   .Build();
  return type;
}

void Collider::OnDisable() {
  // Covers colliders in a world and those still pending; one that is neither has nothing to leave.
  if (world_ || pendingIndex_ >= 0) GetEngine().FindSystem<PhysicsWorld>()->Membership().RemoveCollider(*this);
}

void Collider::GeometryChanged() {
  // Outside a world there is no built shape to refresh, so the setters merely store their values.
  if (world_) world_->Membership().GeometryChanged(*this);
}

}  // namespace engine
