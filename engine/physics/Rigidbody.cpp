/*
 * A component whose fields hold a body's values and, while it is in the world, steer a Bullet
 * body. Setters check their input, store it and pass it on: velocities, gravity and freeze factors
 * go straight to body_, while mass, the kinematic switch and the centre of mass have
 * PhysicsMembership rebuild the body. Getters for motion read Bullet or the kinematic target while
 * a body exists, and the fields or the transform otherwise. SetPosition and SetRotation teleport
 * at once; MovePosition and MoveRotation leave a request for the next physics step.
 */
#include "engine/physics/Rigidbody.h"

#include <btBulletDynamicsCommon.h>
#include <fmt/format.h>

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Errors.h"
#include "engine/data/EnumInfo.h"
#include "engine/data/TypeInfo.h"
#include "engine/physics/BulletMath.h"
#include "engine/physics/BulletWorld.h"
#include "engine/physics/Collider.h"
#include "engine/physics/KinematicState.h"
#include "engine/physics/PhysicsMembership.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

using bullet::Pose;
using bullet::ToBt;
using bullet::ToGlm;

namespace {

// The axes the constraints freeze: of position, or of rotation.
glm::bvec3 FrozenAxes(RigidbodyConstraints constraints, bool rotation) {
  using C = RigidbodyConstraints;
  return rotation ? glm::bvec3(HasAny(constraints, C::FreezeRotationX), HasAny(constraints, C::FreezeRotationY),
                               HasAny(constraints, C::FreezeRotationZ))
                  : glm::bvec3(HasAny(constraints, C::FreezePositionX), HasAny(constraints, C::FreezePositionY),
                               HasAny(constraints, C::FreezePositionZ));
}

// Serves velocities and also, fed (1, 1, 1), makes the factors for Bullet: with y frozen that
// gives (1, 0, 1).
glm::vec3 ZeroFrozen(const glm::vec3& v, const glm::bvec3& frozen) {
  return glm::vec3(frozen.x ? 0.0f : v.x, frozen.y ? 0.0f : v.y, frozen.z ? 0.0f : v.z);
}

bool IsFinite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// One reading of each value for its setter, the switch-on step and loading; empty when the value is fine.
std::string FiniteProblem(const glm::vec3& v) {
  return IsFinite(v) ? std::string() : fmt::format("({}, {}, {}) is not finite", v.x, v.y, v.z);
}

std::string MassProblem(float mass) {
  // NaN fails the comparison, so it is refused along with zero and negative values; only infinity
  // needs the second test.
  return mass > 0.0f && std::isfinite(mass) ? std::string() : fmt::format("{} is not a mass > 0", mass);
}

// The setters call this before they store anything, so a refused value leaves the body as it was.
void CheckFinite(const Rigidbody& body, const char* operation, const glm::vec3& v) {
  if (std::string problem = FiniteProblem(v); !problem.empty()) {
    throw InvalidOperationError(fmt::format("Rigidbody::{}(): {}: {}", operation, body.OwnerDescription(), problem));
  }
}

// Reads through the getters, which give the plain fields as long as no Bullet body exists.
void CheckBodyValues(const Rigidbody& body, FieldProblems& problems) {
  problems.Check("mass", "Rigidbody::SetMass()", MassProblem(body.Mass()));
  problems.Check("velocity", "Rigidbody::SetVelocity()", FiniteProblem(body.Velocity()));
  problems.Check("angularVelocity", "Rigidbody::SetAngularVelocity()", FiniteProblem(body.AngularVelocity()));
  problems.Check("centerOfMass", "Rigidbody::SetCenterOfMass()", FiniteProblem(body.CenterOfMass()));
}

// The length need not be 1, as scaling a quaternion does not change its rotation: w = 2 with x, y,
// z = 0 becomes w = 1. A zero quaternion has no direction to scale, and a NaN or infinite
// component shows up in the length.
glm::quat CheckedRotation(const Rigidbody& body, const char* operation, const glm::quat& q) {
  const float length = glm::length(q);
  if (!std::isfinite(length) || !(length > 0.0f)) {
    throw InvalidOperationError(fmt::format("Rigidbody::{}(): {}: the rotation ({}, {}, {}, {}) is not usable",
                                            operation, body.OwnerDescription(), q.w, q.x, q.y, q.z));
  }
  return q / length;
}

}  // namespace

Rigidbody::Rigidbody() = default;

Rigidbody::~Rigidbody() {
  // A body may be in the world or still queued by a build scope, and either way the membership has
  // to forget it. With neither there is nothing to undo.
  if (world_ || pendingIndex_ >= 0) GetEngine().FindSystem<PhysicsWorld>()->Membership().BodyDestroyed(*this);
}

// The pointer is never read; its type alone picks this overload.
const EnumInfo& ReflectEnum(RigidbodyConstraints*) {
  using C = RigidbodyConstraints;
  static const EnumInfo info{"RigidbodyConstraints",
                             {{"None", static_cast<int>(C::None)},
                              {"FreezePositionX", static_cast<int>(C::FreezePositionX)},
                              {"FreezePositionY", static_cast<int>(C::FreezePositionY)},
                              {"FreezePositionZ", static_cast<int>(C::FreezePositionZ)},
                              {"FreezeRotationX", static_cast<int>(C::FreezeRotationX)},
                              {"FreezeRotationY", static_cast<int>(C::FreezeRotationY)},
                              {"FreezeRotationZ", static_cast<int>(C::FreezeRotationZ)},
                              {"FreezePosition", static_cast<int>(C::FreezePosition)},
                              {"FreezeRotation", static_cast<int>(C::FreezeRotation)},
                              {"FreezeAll", static_cast<int>(C::FreezeAll)}},
                             true};
  return info;
}

const TypeInfo& Rigidbody::StaticType() {
  // The strings are the names designer data uses, so they must stay when a member is renamed. The
  // fields are bound to the members, past the setters, which is why the check is added here.
  static const TypeInfo type = TypeInfo::Builder<Rigidbody>("Rigidbody")
                                   .Field("mass", &Rigidbody::mass_)
                                   .Field("useGravity", &Rigidbody::useGravity_)
                                   .Field("isKinematic", &Rigidbody::isKinematic_)
                                   .Field("constraints", &Rigidbody::constraints_)
                                   .Field("velocity", &Rigidbody::velocity_)
                                   .Field("angularVelocity", &Rigidbody::angularVelocity_)
                                   .Field("customCenterOfMass", &Rigidbody::customCenterOfMass_)
                                   .Field("centerOfMass", &Rigidbody::centerOfMass_)
                                   .Check(&CheckBodyValues)
                                   .Build();
  return type;
}

void Rigidbody::OnEnable() {
  // Designer data writes the fields directly: check them as the setters would before the body is built, then
  // let the setters clear the velocities on frozen axes.
  StaticType().RequireValidValues(*this);
  SetVelocity(velocity_);
  SetAngularVelocity(angularVelocity_);
  CheckFinite(*this, "SetCenterOfMass", centerOfMass_);
  // Joins last, once the values are checked and cleared of frozen motion; within a build scope the
  // body enters the world at the scope's end.
  GetEngine().GetSystem<PhysicsWorld>().Membership().AddBody(*this);
}

void Rigidbody::OnDisable() {
  if (world_ || pendingIndex_ >= 0) GetEngine().FindSystem<PhysicsWorld>()->Membership().RemoveBody(*this);
}

void Rigidbody::SetMass(float mass) {
  if (std::string problem = MassProblem(mass); !problem.empty()) {
    throw InvalidOperationError(fmt::format("Rigidbody::SetMass(): {}: {}", OwnerDescription(), problem));
  }
  mass_ = mass;
  // A body's inertia depends on its mass, so the Bullet body is made anew. Outside the world
  // storing the field is enough.
  if (world_) world_->Membership().RebuildBody(*this);
}

void Rigidbody::SetUseGravity(bool use) {
  useGravity_ = use;
  ApplyGravity();
}

void Rigidbody::SetIsKinematic(bool kinematic) {
  if (kinematic == isKinematic_) return;
  // Flipped before the rebuild, so that it works with the new mode, and put back if the rebuild
  // throws, so that field and body agree.
  isKinematic_ = kinematic;
  if (world_) {
    try {
      world_->Membership().RebuildBody(*this);
    } catch (...) {
      isKinematic_ = !kinematic;  // refused before the body was taken apart
      throw;
    }
    // Velocity() answers from these fields while the body is kinematic, so the old values would be
    // reported for a body they no longer move. Outside the world they are kept.
    if (kinematic) velocity_ = angularVelocity_ = glm::vec3(0.0f);
  }
}

void Rigidbody::SetConstraints(RigidbodyConstraints constraints) {
  constraints_ = constraints;
  ApplyFactors();
}

void Rigidbody::ApplyGravity() {
  if (!body_) return;
  // Gravity is held by each Bullet body, so switching it off means giving this one a zero vector.
  body_->setGravity(useGravity_ && !isKinematic_ ? ToBt(world_->Gravity()) : btVector3(0, 0, 0));
}

void Rigidbody::ApplyFactors() {
  const glm::bvec3 frozenPosition = FrozenAxes(constraints_, false);
  const glm::bvec3 frozenRotation = FrozenAxes(constraints_, true);
  const btVector3 linear = ToBt(ZeroFrozen(glm::vec3(1.0f), frozenPosition));
  const btVector3 angular = ToBt(ZeroFrozen(glm::vec3(1.0f), frozenRotation));
  // Done even without a Bullet body, so the fields never hold motion along a frozen axis: with
  // FreezePositionY, (3, 4, 5) becomes (3, 0, 5).
  velocity_ = ZeroFrozen(velocity_, frozenPosition);
  angularVelocity_ = ZeroFrozen(angularVelocity_, frozenRotation);
  if (!body_) return;
  body_->setLinearFactor(linear);
  body_->setAngularFactor(angular);
  // Factors only scale what forces add; a velocity already on a frozen axis would still carry the body along it.
  body_->setLinearVelocity(body_->getLinearVelocity() * linear);
  body_->setAngularVelocity(body_->getAngularVelocity() * angular);
}

glm::vec3 Rigidbody::Velocity() const {
  // The simulation changes a dynamic body's velocity, so Bullet has the true one and velocity_ may
  // lag behind.
  if (body_ && !isKinematic_) return ToGlm(body_->getLinearVelocity());
  return velocity_;
}

void Rigidbody::SetVelocity(const glm::vec3& velocity) {
  CheckFinite(*this, "SetVelocity", velocity);
  velocity_ = ZeroFrozen(velocity, FrozenAxes(constraints_, false));
  // A kinematic body keeps the value in the field alone, as it is moved through its target.
  if (body_ && !isKinematic_) body_->setLinearVelocity(ToBt(velocity_));
}

glm::vec3 Rigidbody::AngularVelocity() const {
  if (body_ && !isKinematic_) return ToGlm(body_->getAngularVelocity());
  return angularVelocity_;
}

void Rigidbody::SetAngularVelocity(const glm::vec3& velocity) {
  CheckFinite(*this, "SetAngularVelocity", velocity);
  angularVelocity_ = ZeroFrozen(velocity, FrozenAxes(constraints_, true));
  if (body_ && !isKinematic_) body_->setAngularVelocity(ToBt(angularVelocity_));
}

glm::vec3 Rigidbody::Position() const {
  if (!body_) return GetTransform().Position();
  // A teleport of a kinematic body writes only the target, so reading it here shows the new place
  // at once.
  const btTransform& pose = isKinematic_ ? kinematicState_->target : body_->getWorldTransform();
  // Takes the offset off again: an unrotated body at height 2 with its centre 0.5 above the origin
  // is held at 2.5 by Bullet, and 2.5 - 0.5 gives 2.
  return ToGlm(pose.getOrigin()) - ToGlm(pose.getRotation()) * centerOfMass_;
}

glm::quat Rigidbody::Rotation() const {
  if (!body_) return GetTransform().Rotation();
  const btTransform& pose = isKinematic_ ? kinematicState_->target : body_->getWorldTransform();
  return ToGlm(pose.getRotation());
}

void Rigidbody::SetPosition(const glm::vec3& position) {
  CheckFinite(*this, "SetPosition", position);
  // The transform is the teleport's record: the next step's sync reads it.
  const glm::quat rotation = Rotation();
  GetTransform().SetPosition(position);
  Teleported(position, rotation);
}

void Rigidbody::SetRotation(const glm::quat& rotation) {
  const glm::quat q = CheckedRotation(*this, "SetRotation", rotation);
  // The origin is held fixed, so this turns the body about its origin, whereas a lone MoveRotation
  // turns it about its centre of mass.
  const glm::vec3 position = Position();
  GetTransform().SetRotation(q);
  Teleported(position, q);
}

void Rigidbody::Teleported(const glm::vec3& position, const glm::quat& rotation) {
  if (!body_) return;
  // The pose is handed to Bullet directly below, so the caller's write to the transform counts as
  // seen.
  seenChange_ = GetTransform().ChangeCount();
  const btTransform pose = Pose(position, rotation) * btTransform(btQuaternion::getIdentity(), ToBt(centerOfMass_));
  if (isKinematic_) {
    kinematicState_->target = pose;
  } else {
    body_->setWorldTransform(pose);
    body_->setInterpolationWorldTransform(pose);
    // Needs the new pose in place, since it reads Position() and Rotation(). Without it the next
    // step would keep the old pose as the previous one, and a jump from 0 to 10 would show the
    // body at 5 halfway.
    ResetInterpolation();
    // Queries see it there at once.
    world_->bullet_->World().updateSingleAabb(body_.get());
  }
  // The sensor is placed before its bounds are refreshed, because they are computed from its
  // transform.
  PhysicsMembership::PlaceSensor(*this);
  if (sensor_) world_->bullet_->World().updateSingleAabb(sensor_.get());
}

void Rigidbody::MovePosition(const glm::vec3& position) {
  CheckFinite(*this, "MovePosition", position);
  movePosition_ = position;
  // Position() keeps giving the old place until the step applies the request, and a second call
  // before then replaces the first. Rotation has a flag of its own, so either can be asked for
  // alone.
  movePositionPending_ = true;
  if (world_) world_->Membership().MoveRequested(*this);
}

void Rigidbody::MoveRotation(const glm::quat& rotation) {
  moveRotation_ = CheckedRotation(*this, "MoveRotation", rotation);
  moveRotationPending_ = true;
  if (world_) world_->Membership().MoveRequested(*this);
}

glm::vec3 Rigidbody::CenterOfMass() const { return centerOfMass_; }

void Rigidbody::SetCenterOfMass(const glm::vec3& offset) {
  CheckFinite(*this, "SetCenterOfMass", offset);
  customCenterOfMass_ = true;
  centerOfMass_ = offset;
  // Bullet puts a body's frame at its centre of mass, so a new offset shifts the shapes within
  // that frame and the body has to be rebuilt.
  if (world_) world_->Membership().RebuildBody(*this);
}

void Rigidbody::ResetCenterOfMass() {
  // Outside the world only the flag changes, and CenterOfMass() still returns the last offset.
  customCenterOfMass_ = false;
  if (world_) world_->Membership().RebuildBody(*this);
}

glm::vec3 Rigidbody::WorldCenterOfMass() const { return Position() + Rotation() * centerOfMass_; }

void Rigidbody::ResetInterpolation() {
  previousPosition_ = currentPosition_ = Position();
  previousRotation_ = currentRotation_ = Rotation();
}

// The step records the pair of poses for dynamic bodies only; otherwise the present pose stands in
// for the previous one.
glm::vec3 Rigidbody::PreviousPosition() const { return body_ && !isKinematic_ ? previousPosition_ : Position(); }

glm::quat Rigidbody::PreviousRotation() const { return body_ && !isKinematic_ ? previousRotation_ : Rotation(); }

glm::vec3 Rigidbody::InterpolatedPosition() const {
  if (!body_ || isKinematic_) return Position();
  const auto t = static_cast<float>(GetEngine().PhysicsStepFraction());
  // Blends from the pose before the last step (t = 0) to the one after it (t = 1): from 1 to 2
  // with t = 0.25 gives 1.25. The shown pose thus trails the simulated one.
  return glm::mix(previousPosition_, currentPosition_, t);
}

glm::quat Rigidbody::InterpolatedRotation() const {
  if (!body_ || isKinematic_) return Rotation();
  const auto t = static_cast<float>(GetEngine().PhysicsStepFraction());
  // Slerp keeps the quaternion at unit length and turns at an even rate, which a plain mix would
  // not.
  return glm::slerp(previousRotation_, currentRotation_, t);
}

}  // namespace engine
