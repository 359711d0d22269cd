/*
 * Carries poses between the engine's transforms and Bullet around one fixed simulation tick.
 * Changed transforms are taken in first and pending MovePosition and MoveRotation requests are
 * laid over them, so a request replaces what the sync left. After the tick the new poses go out to
 * the transforms, and those writes are marked as seen. Bullet holds a body's pose at its centre of
 * mass while the transform holds the object's origin, so each crossing adds or removes
 * centerOfMass_.
 */
#include "engine/physics/PhysicsStep.h"

#include <exception>

#include "engine/core/Engine.h"
#include "engine/core/Errors.h"
#include "engine/physics/BulletMath.h"
#include "engine/physics/BulletWorld.h"
#include "engine/physics/Collider.h"
#include "engine/physics/KinematicState.h"
#include "engine/physics/PhysicsMembership.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/TriggerContacts.h"

namespace engine {

using bullet::Pose;
using bullet::ToBt;
using bullet::ToGlm;

PhysicsStep::PhysicsStep(Engine& engine, BulletWorld& bullet, PhysicsMembership& membership, TriggerContacts& contacts)
    : engine_(engine), bullet_(bullet), membership_(membership), contacts_(contacts) {}

void PhysicsStep::Run() {
  Sync();
  ApplyMoves();
  const auto dt = static_cast<btScalar>(engine_.FixedDeltaTime());
  // One substep of length dt makes Bullet advance by the whole tick at once, instead of cutting
  // the time into its default pieces of 1/60 s.
  bullet_.World().stepSimulation(dt, 1, dt);
  WriteBack();
  contacts_.Find(membership_.Bodies());
  // Runs component callbacks, so it comes last: they find the transforms at their new poses and
  // cannot disturb the walk over Bodies() in WriteBack().
  contacts_.Dispatch();
}

namespace {

// Hands each listed item to apply; one failing change (a body refusing a collider moved under it) is reported and
// the rest go on.
template <class T, class Apply>
void TakeEach(ChangeTracker& changes, ChangeTracker::ReaderId reader, Apply apply) {
  changes.TakeChanges(reader, [&apply](void* item) {
    // The cast is unchecked: T has to be the type tracked under this reader.
    T& target = *static_cast<T*>(item);
    try {
      apply(target);
    } catch (...) {
      ReportUnhandledError(target.OwnerDescription(), std::current_exception());
    }
  });
}

}  // namespace

void PhysicsStep::Sync() {
  ChangeTracker& changes = engine_.Changes();
  TakeEach<Collider>(changes, membership_.StaticsReader(), [this](Collider& c) { membership_.StaticMoved(c); });
  TakeEach<Collider>(changes, membership_.PartsReader(), [this](Collider& c) { membership_.PartMoved(c); });
  TakeEach<Rigidbody>(changes, membership_.BodiesReader(), [this](Rigidbody& b) { membership_.BodyMoved(b); });
}

void PhysicsStep::ApplyMoves() {
  for (Rigidbody* each : membership_.Movers()) {
    Rigidbody& body = *each;
    btRigidBody& rb = *body.body_;
    const btTransform comOffset(btQuaternion::getIdentity(), ToBt(body.centerOfMass_));
    const btTransform current = body.IsKinematic() ? body.kinematicState_->target : rb.getWorldTransform();
    const glm::quat rotation = body.moveRotationPending_ ? body.moveRotation_ : ToGlm(current.getRotation());
    // The origin is worked out with the new rotation, so a lone MoveRotation turns the body about
    // its centre of mass. With that centre at (1, 0, 0), the same offset and a quarter turn about
    // z, the rotated offset is (0, 1, 0) and the origin goes to (1, -1, 0).
    const glm::vec3 position =
        body.movePositionPending_ ? body.movePosition_ : ToGlm(current.getOrigin()) - rotation * body.centerOfMass_;
    const btTransform pose = Pose(position, rotation) * comOffset;
    if (body.IsKinematic()) {
      body.kinematicState_->target = pose;
    } else {
      rb.setWorldTransform(pose);
      rb.setInterpolationWorldTransform(pose);
    }
    PhysicsMembership::PlaceSensor(body);
  }
}

void PhysicsStep::WriteBack() {
  for (Rigidbody* body : membership_.Movers()) body->moveListed_ = false;
  for (Rigidbody* each : membership_.Bodies()) {
    Rigidbody& body = *each;
    // Read before the flags are cleared. It lets a kinematic body through, and a dynamic one whose
    // pose did not change in the step.
    const bool moved = body.movePositionPending_ || body.moveRotationPending_;
    body.movePositionPending_ = body.moveRotationPending_ = false;
    if (body.IsKinematic() && !moved) continue;
    const btTransform& pose = body.IsKinematic() ? body.kinematicState_->target : body.body_->getWorldTransform();
    const glm::quat rotation = ToGlm(pose.getRotation());
    const glm::vec3 position = ToGlm(pose.getOrigin()) - rotation * body.centerOfMass_;
    if (!body.IsKinematic()) {
      // Shifted before the test for stillness, so a body at rest ends with both poses equal: after
      // a step from 0 to 1, a still step leaves 1 and 1.
      body.previousPosition_ = body.currentPosition_;
      body.previousRotation_ = body.currentRotation_;
      body.currentPosition_ = position;
      body.currentRotation_ = rotation;
      // Still: its transform already holds this pose, and readers of changes hear nothing.
      if (position == body.previousPosition_ && rotation == body.previousRotation_ && !moved) continue;
    }
    Transform& transform = body.GetTransform();
    transform.SetPositionAndRotation(position, rotation);
    // The world's own writes are no news to it.
    body.seenChange_ = transform.ChangeCount();
    // This write carried the body's colliders along; taking over their counts keeps the next sync
    // from reading that as parts moved on their own.
    for (Collider* collider : body.colliders_) {
      if (collider->watch_ != ChangeTracker::kNoWatch) collider->seenChange_ = collider->GetTransform().ChangeCount();
    }
    PhysicsMembership::PlaceSensor(body);
  }
  membership_.Movers().clear();
}

}  // namespace engine
