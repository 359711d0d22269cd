/*
 * Turns scene components into Bullet objects and keeps the two in step. Components that switch on
 * go straight in or, while a build scope ends, onto pending lists that FinishBuild empties. A body
 * is not patched when its set of colliders changes: RebuildBody takes it apart with DropBody and
 * makes it anew with BuildBody, which collects the colliders by walking the scene tree. The
 * per-step sync enters through StaticMoved, PartMoved and BodyMoved, which compare change counts
 * with the ones last seen. A collider with world_ and body_ set is part of a body; with world_
 * alone it is static.
 */
#include "engine/physics/PhysicsMembership.h"

#include <btBulletDynamicsCommon.h>
#include <fmt/format.h>

#include <algorithm>
#include <exception>
#include <new>

#include "engine/core/Engine.h"
#include "engine/core/Errors.h"
#include "engine/physics/BulletMath.h"
#include "engine/physics/BulletWorld.h"
#include "engine/physics/Collider.h"
#include "engine/physics/KinematicState.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/StaticColliders.h"
#include "engine/physics/TriggerContacts.h"

namespace engine {

using bullet::Pose;
using bullet::ToBt;
using bullet::ToGlm;

namespace {

// The first body on the object that is in a world.
Rigidbody* BodyInWorldOn(const SceneObject& object) {
  for (const auto& component : object.Components()) {
    auto* body = dynamic_cast<Rigidbody*>(component.get());
    if (body && body->InWorld()) return body;
  }
  return nullptr;
}

// Multiplied onto the right of a pivot pose, this gives the pose of the centre of mass. With the
// pivot at (5,0,0), turned 90 degrees about y, an offset of (1,0,0) lands at (5,0,-1).
btTransform Offset(const glm::vec3& offset) { return btTransform(btQuaternion::getIdentity(), ToBt(offset)); }

// An exact test. The negated quaternion (-1,0,0,0) is the same rotation but fails it, which costs
// no more than a compound around a lone shape.
bool IsIdentity(const glm::quat& q) { return q == glm::quat(1.0f, 0.0f, 0.0f, 0.0f); }

}  // namespace

// statics_ is handed shapes_ while it is constructed, so shapes_ has to stay declared before
// statics_ in the class.
PhysicsMembership::PhysicsMembership(PhysicsWorld& world, Engine& engine, BulletWorld& bullet,
                                     TriggerContacts& contacts)
    : world_(world),
      engine_(engine),
      bullet_(bullet),
      contacts_(contacts),
      statics_(world, engine, bullet, shapes_, contacts) {
  ChangeTracker& changes = engine_.Changes();
  partsReader_ = changes.AddReader();
  bodiesReader_ = changes.AddReader();
  movers_.reserve(16);
}

PhysicsMembership::~PhysicsMembership() {
  // The components may outlive this object, so none may keep an index into a list that is going
  // away.
  for (Collider* collider : pendingColliders_) {
    if (collider) collider->pendingIndex_ = -1;
  }
  for (Rigidbody* body : pendingBodies_) {
    if (body) body->pendingIndex_ = -1;
  }
  while (!bodies_.empty()) DropBody(*bodies_.back());
  // The readers go last, because DropBody above still lets go of watches made through them.
  ChangeTracker& changes = engine_.Changes();
  changes.RemoveReader(partsReader_);
  changes.RemoveReader(bodiesReader_);
}

// ---- Switching on and off ----

void PhysicsMembership::AddCollider(Collider& collider) {
  if (engine_.EndingBuild()) {
    Pend(collider);
    return;
  }
  Home(collider);
}

// A collider with an owner is not added by itself: rebuilding the owner collects it. If the owner
// refuses the set, RebuildBody throws before it has changed anything.
void PhysicsMembership::Home(Collider& collider) {
  if (Rigidbody* owner = OwnerOf(collider)) {
    RebuildBody(*owner);
  } else {
    statics_.Add(collider);
  }
}

// The order of the tests matters: a body's collider has world_ set as well, so body_ is asked
// first and world_ alone then means static.
void PhysicsMembership::RemoveCollider(Collider& collider) {
  if (collider.pendingIndex_ >= 0) {
    Unpend(collider);
  } else if (collider.body_) {
    RebuildBody(*collider.body_);  // switched off already, so the new set leaves it out
  } else if (collider.world_) {
    statics_.Remove(collider);
  }
}

void PhysicsMembership::ColliderDestroyed(Collider& collider) {
  if (collider.pendingIndex_ >= 0) Unpend(collider);
  if (Rigidbody* body = collider.body_) {
    // Built again without the dying collider (which it no longer collects); if that fails, the body leaves.
    try {
      RebuildBody(*body);
    } catch (...) {
      // Does nothing if the failed rebuild had already taken the body out, since DropBody returns
      // early without a Bullet body.
      DropBody(*body);
    }
  } else if (collider.world_) {
    statics_.Remove(collider);
  }
}

// A collider that is still pending, or switched off, matches neither case; its geometry is read
// when it is taken in. A body is rebuilt whole because its centre of mass and inertia depend on
// its colliders.
void PhysicsMembership::GeometryChanged(Collider& collider) {
  if (collider.body_) {
    RebuildBody(*collider.body_);
  } else if (collider.world_) {
    statics_.Replace(collider);
  }
}

void PhysicsMembership::AddBody(Rigidbody& body) {
  if (body.world_ || body.pendingIndex_ >= 0) return;
  if (engine_.EndingBuild()) {
    Pend(body);
    return;
  }
  BuildBody(body);
}

void PhysicsMembership::RemoveBody(Rigidbody& body) {
  if (body.pendingIndex_ >= 0) Unpend(body);
  if (!body.world_) return;
  // A copy, because DropBody clears the body's own list.
  const std::vector<Collider*> former = body.colliders_;
  DropBody(body);
  // Its colliders go to the next body up, or stay in the world on their own as static ones.
  std::vector<Rigidbody*> owners;
  for (Collider* collider : former) {
    if (!collider->IsActiveAndEnabled() || collider->world_) continue;
    if (Rigidbody* owner = OwnerOf(*collider)) {
      // Owners are listed once and rebuilt after the loop, so three colliders going to the same
      // body cost one rebuild instead of three.
      if (std::find(owners.begin(), owners.end(), owner) == owners.end()) owners.push_back(owner);
    } else {
      statics_.Add(*collider);
    }
  }
  for (Rigidbody* owner : owners) RebuildBody(*owner);
}

void PhysicsMembership::BodyDestroyed(Rigidbody& body) {
  if (body.pendingIndex_ >= 0) Unpend(body);
  // Takes out the body and lets go of its colliders, without looking for new owners as RemoveBody
  // does.
  if (body.world_) DropBody(body);
}

void PhysicsMembership::RebuildBody(Rigidbody& body) {
  if (!body.world_) return;
  std::vector<Collider*> colliders;
  // A trial run whose result is not used: BuildBody collects again. What counts is that
  // NotSupportedError comes here, while the old body is still whole.
  CollectColliders(body, colliders);  // refuses a bad set before the body is taken apart
  const std::vector<Collider*> former = body.colliders_;
  // Pairs of colliders that stay in the body are kept: a rebuild is no new contact.
  DropBody(body, false);
  BuildBody(body);
  // DropBody was told to leave the contacts alone, so pairs that really ended are cleared here,
  // once the new body has claimed its colliders.
  contacts_.ForgetLeft();
  // Switched-on colliders it no longer takes (moved out of it) find their place.
  for (Collider* collider : former) {
    // Colliders the new body took have world_ set again and are skipped.
    if (collider->IsActiveAndEnabled() && !collider->destroying_ && !collider->world_) Home(*collider);
  }
}

// ---- Build scopes ----

void PhysicsMembership::Pend(Collider& collider) {
  // A second entry would leave the first slot pointing at the collider after Unpend, which clears
  // just the slot in pendingIndex_.
  if (collider.pendingIndex_ >= 0) return;
  collider.pendingIndex_ = static_cast<int>(pendingColliders_.size());
  pendingColliders_.push_back(&collider);
}

void PhysicsMembership::Pend(Rigidbody& body) {
  body.pendingIndex_ = static_cast<int>(pendingBodies_.size());
  pendingBodies_.push_back(&body);
}

// The slot is emptied, not erased, so the other indices stay right, also while FinishBuild walks
// the list. Unpending B in [A, B, C] gives [A, null, C], and C keeps index 2.
void PhysicsMembership::Unpend(Collider& collider) {
  pendingColliders_[static_cast<std::size_t>(collider.pendingIndex_)] = nullptr;
  collider.pendingIndex_ = -1;
}

void PhysicsMembership::Unpend(Rigidbody& body) {
  pendingBodies_[static_cast<std::size_t>(body.pendingIndex_)] = nullptr;
  body.pendingIndex_ = -1;
}

void PhysicsMembership::FinishBuild() {
  if (pendingBodies_.empty() && pendingColliders_.empty()) return;
  // A failure is reported and the rest goes on; one that the error handler lets out passes on once everything is
  // in, so that no list is left half taken in (the trigger tree's staged leaves above all).
  std::exception_ptr escaped;
  // To be called from inside a catch block, as it reads std::current_exception(). If the error
  // handler throws several times, the first exception is the one kept for the end.
  const auto report = [&escaped](const Component& culprit) {
    try {
      ReportUnhandledError(culprit.OwnerDescription(), std::current_exception());
    } catch (...) {
      if (!escaped) escaped = std::current_exception();
    }
  };
  // Bodies first, each taking the colliders under it (it stops at bodies still waiting their turn).
  for (std::size_t i = 0; i < pendingBodies_.size(); ++i) {
    Rigidbody* body = pendingBodies_[i];
    if (!body) continue;
    // Cleared before the build, so a body that is refused no longer counts as waiting. Its
    // colliders are then still pending and the second loop finds them a place.
    body->pendingIndex_ = -1;
    try {
      BuildBody(*body);
    } catch (...) {
      report(*body);
    }
  }
  pendingBodies_.clear();
  // Then what no new body took: into bodies already in the world, or static, the triggers in one tree build.
  std::vector<Rigidbody*> owners;
  // Siblings share what is above them: the last parent's answer is kept (bodies do not change in this loop).
  const Transform* lastParent = nullptr;
  Rigidbody* lastParentOwner = nullptr;
  for (std::size_t i = 0; i < pendingColliders_.size(); ++i) {
    Collider* collider = pendingColliders_[i];
    if (!collider) continue;
    collider->pendingIndex_ = -1;
    if (collider->world_) continue;
    try {
      Rigidbody* owner = nullptr;
      if (!bodies_.empty()) {
        // The object itself is asked for each collider, because the remembered answer covers just
        // what lies above it. A body here is nearer than one on an ancestor and wins.
        owner = BodyInWorldOn(collider->GetSceneObject());
        const Transform* parent = collider->GetTransform().Parent();
        if (!owner && parent) {
          if (parent != lastParent) {
            lastParent = parent;
            lastParentOwner = OwnerAbove(parent);
          }
          owner = lastParentOwner;
        }
      }
      if (owner) {
        if (std::find(owners.begin(), owners.end(), owner) == owners.end()) owners.push_back(owner);
      } else {
        statics_.Add(*collider, true);
      }
    } catch (...) {
      report(*collider);
    }
  }
  pendingColliders_.clear();
  // The staged triggers go into the tree before the rebuilds below, which can add and remove
  // static colliders themselves.
  bullet_.Triggers().InsertStaged();
  for (Rigidbody* owner : owners) {
    try {
      RebuildBody(*owner);
    } catch (...) {
      report(*owner);
    }
  }
  if (escaped) std::rethrow_exception(escaped);
}

// ---- Static colliders ----

void PhysicsMembership::StaticMoved(Collider& collider) {
  Transform& transform = collider.GetTransform();
  // Equal counts mean this change has been dealt with already, so a repeated notice costs nothing.
  if (transform.ChangeCount() == collider.seenChange_) return;
  collider.seenChange_ = transform.ChangeCount();
  // The walk up to find an owner is made only when the hierarchy changed. The new count is
  // recorded first, so a refused join is not tried again until the next such change.
  if (transform.HierarchyChangeCount() != collider.seenHierarchy_) {
    collider.seenHierarchy_ = transform.HierarchyChangeCount();
    // Moved under a body: it joins it (a body it cannot join refuses it, and it stays static).
    if (Rigidbody* owner = OwnerOf(collider)) {
      statics_.Remove(collider);
      try {
        RebuildBody(*owner);
      } catch (...) {
        // RebuildBody refuses a bad set before it touches the owner, so that body stays as it was
        // and the collider returns to the static ones before the error goes on.
        if (!collider.world_) statics_.Add(collider);
        throw;
      }
      return;
    }
  }
  statics_.Follow(collider);
}

// ---- Bodies ----

Rigidbody* PhysicsMembership::OwnerOf(const Collider& collider) { return OwnerAbove(&collider.GetTransform()); }

// The walk starts at the given transform itself, so a caller that wants ancestors alone passes the
// parent, as FinishBuild does.
Rigidbody* PhysicsMembership::OwnerAbove(const Transform* transform) {
  for (const Transform* t = transform; t != nullptr; t = t->Parent()) {
    if (Rigidbody* body = BodyInWorldOn(t->GetSceneObject())) return body;
  }
  return nullptr;
}

PhysicsMembership::Placement PhysicsMembership::PlacementOf(const Rigidbody& body, const Collider& collider) {
  // Up the chain of local poses to the body's object: the same numbers however the body itself moves.
  glm::vec3 position = collider.Center();
  // A centre of (1,0,0) on a child at local (0,2,0) with scale 2 becomes (2,2,0) in this walk; a
  // body scale of 3 then makes it (6,6,0). For a collider on the body's own object the loop does
  // not run and the centre is just scaled.
  glm::quat rotation(1.0f, 0.0f, 0.0f, 0.0f);
  const Transform* top = &body.GetTransform();
  for (const Transform* t = &collider.GetTransform(); t != top && t != nullptr; t = t->Parent()) {
    position = t->LocalPosition() + t->LocalRotation() * (t->LocalScale() * position);
    rotation = t->LocalRotation() * rotation;
  }
  // The body's frame has the pivot's rotation but no scale: the body's own scale applies.
  return {glm::abs(top->LossyScale()) * position, rotation, glm::abs(collider.GetTransform().LossyScale())};
}

// Walks the tree depth first from the body's object. An inactive object, or a descendant with its
// own body, ends the walk for its whole subtree. It throws before any member is changed, which
// callers rely on to leave things as they were.
void PhysicsMembership::CollectColliders(Rigidbody& body, std::vector<Collider*>& out) const {
  out.clear();
  const auto visit = [&](auto& self, const SceneObject& object, bool top) -> void {
    if (!object.ActiveInHierarchy()) return;
    for (const auto& component : object.Components()) {
      // The top object holds the body being collected for, so a body found there must not stop the
      // walk.
      if (top) break;
      auto* other = dynamic_cast<Rigidbody*>(component.get());
      // A descendant with a body of its own (in the world, or about to be) keeps its colliders.
      if (other && (other->world_ || other->pendingIndex_ >= 0)) return;
    }
    for (const auto& component : object.Components()) {
      auto* collider = dynamic_cast<Collider*>(component.get());
      if (!collider || !collider->IsActiveAndEnabled() || collider->destroying_) continue;
      // Applies to trigger meshes too, as IsTrigger is not asked; a kinematic body may have them.
      if (dynamic_cast<MeshCollider*>(collider) && !body.IsKinematic()) {
        throw NotSupportedError(
            fmt::format("PhysicsWorld::AddBody(): {}: a triangle mesh ({}) cannot be part of a "
                        "dynamic body",
                        body.OwnerDescription(), collider->GetSceneObject().Name()));
      }
      out.push_back(collider);
    }
    for (const Transform* child : object.GetTransform().Children()) self(self, child->GetSceneObject(), false);
  };
  visit(visit, body.GetSceneObject(), true);
  // BuildBody splits the list by solidCount_, so solid colliders must come first. [T1, S1, S2, T2]
  // becomes [S1, S2, T1, T2], keeping the order within each group.
  std::stable_partition(out.begin(), out.end(), [](const Collider* c) { return !c->IsTrigger(); });
}

// A plain mean of the collider centres, not weighted by size. Triggers count only when there is
// nothing solid: solids at x = 0 and 3 with a trigger at x = 9 give 1.5. Without colliders it is
// the pivot. Reads placePosition_, which must be set before.
glm::vec3 PhysicsMembership::DefaultCenterOfMass(const Rigidbody& body) const {
  const auto& colliders = body.colliders_;
  const std::size_t count = body.solidCount_ > 0 ? static_cast<std::size_t>(body.solidCount_) : colliders.size();
  if (count == 0) return glm::vec3(0.0f);
  glm::vec3 sum(0.0f);
  for (std::size_t i = 0; i < count; ++i) sum += colliders[i]->placePosition_;
  return sum / static_cast<float>(count);
}

// The body must be out of the world. CollectColliders can refuse the set, and runs before anything
// is taken from its present place. Bodies further up that lose colliders to this one are built
// again by recursion at the end.
void PhysicsMembership::BuildBody(Rigidbody& body) {
  std::vector<Collider*> colliders;
  CollectColliders(body, colliders);
  // Take them from where they are: static ones leave the world, those of a body further up leave that body, which
  // is built again once this one is in (its collection then stops here).
  std::vector<Rigidbody*> outers;
  for (Collider* collider : colliders) {
    if (collider->pendingIndex_ >= 0) Unpend(*collider);
    if (collider->body_ && collider->body_ != &body) {
      if (std::find(outers.begin(), outers.end(), collider->body_) == outers.end()) outers.push_back(collider->body_);
    } else if (collider->world_ && !collider->body_) {
      statics_.Remove(*collider);
    }
  }
  // Has to come before the shapes are acquired below: DropBody releases the shapes and watches of
  // the very colliders that this body is about to take.
  for (Rigidbody* outer : outers) DropBody(*outer, false);

  Transform& transform = body.GetTransform();
  body.colliders_ = std::move(colliders);
  body.solidCount_ = static_cast<int>(
      std::count_if(body.colliders_.begin(), body.colliders_.end(), [](const Collider* c) { return !c->IsTrigger(); }));
  for (Collider* collider : body.colliders_) {
    const Placement placement = PlacementOf(body, *collider);
    collider->placePosition_ = placement.position;
    collider->placeRotation_ = placement.rotation;
    // Fills in shape_, which shapeOf reads next. DropBody gives the shape back with ReleaseFor.
    shapes_.AcquireFor(*collider, placement.scale);
  }
  if (!body.customCenterOfMass_) body.centerOfMass_ = DefaultCenterOfMass(body);
  const glm::vec3 com = body.centerOfMass_;

  // One shape alone when it sits at the centre of mass unturned, else a compound; the same for the triggers.
  const auto shapeOf = [&](std::size_t first, std::size_t count,
                           std::unique_ptr<btCompoundShape>& compound) -> btCollisionShape* {
    if (count == 0) return nullptr;
    Collider& lone = *body.colliders_[first];
    // With the default centre of mass, a single unturned solid passes this test exactly, since the
    // mean of one position is that position.
    if (count == 1 && IsIdentity(lone.placeRotation_) && lone.placePosition_ == com) return lone.shape_;
    compound = std::make_unique<btCompoundShape>(false, static_cast<int>(count));
    for (std::size_t i = first; i < first + count; ++i) {
      Collider& collider = *body.colliders_[i];
      // Bullet puts a body's origin at its centre of mass, so children are placed relative to it:
      // colliders at x = 0 and 3 with the centre at 1.5 sit at -1.5 and 1.5.
      compound->addChildShape(Pose(collider.placePosition_ - com, collider.placeRotation_), collider.shape_);
    }
    return compound.get();
  };
  const auto solids = static_cast<std::size_t>(body.solidCount_);
  btCollisionShape* solidShape = shapeOf(0, solids, body.compound_);
  btCollisionShape* triggerShape = shapeOf(solids, body.colliders_.size() - solids, body.sensorCompound_);
  for (std::size_t i = 0; i < body.colliders_.size(); ++i) {
    Collider& collider = *body.colliders_[i];
    collider.world_ = &world_;
    collider.body_ = &body;
    // The index within the collider's own compound: with two solids, the collider at position 3 is
    // child 1 of the sensor compound. UpdatePlacement relies on it.
    collider.childIndex_ = static_cast<int>(i < solids ? i : i - solids);
    // Colliders on the body's own object need no watch of their own, as the body's watch covers
    // that transform.
    if (&collider.GetSceneObject() != &body.GetSceneObject()) {
      collider.watch_ = engine_.Changes().Watch(partsReader_, collider.GetTransform(), &collider);
      collider.seenChange_ = collider.GetTransform().ChangeCount();
      collider.seenHierarchy_ = collider.GetTransform().HierarchyChangeCount();
    }
  }

  const btTransform pose = Pose(transform.Position(), transform.Rotation()) * Offset(com);
  // Bullet takes a mass of zero to mean that forces do not move the body.
  const float mass = body.IsKinematic() ? 0.0f : body.Mass();
  btVector3 inertia(0, 0, 0);
  if (!body.IsKinematic()) {
    if (btCollisionShape* massShape = solidShape ? solidShape : triggerShape) {
      massShape->calculateLocalInertia(mass, inertia);
    } else {
      // With no shape to work from, some inertia is still needed: Bullet treats a zero component
      // as infinite and the body would not turn about that axis.
      inertia = btVector3(mass, mass, mass);
    }
  }
  btMotionState* motion = nullptr;
  if (body.IsKinematic()) {
    body.kinematicState_ = std::make_unique<Rigidbody::KinematicState>();
    // Set before the btRigidBody is made, because its constructor takes the starting pose from the
    // motion state when there is one.
    body.kinematicState_->target = pose;
    motion = body.kinematicState_.get();
  }
  btRigidBody::btRigidBodyConstructionInfo info(mass, motion, solidShape ? solidShape : &emptyShape_, inertia);
  info.m_startWorldTransform = pose;
  if (solids > 0) {
    // Bullet holds one friction and one restitution per body, so the first solid collider decides
    // for all of them.
    info.m_friction = body.colliders_[0]->Friction();
    info.m_restitution = body.colliders_[0]->Restitution();
  }
  body.body_ = std::make_unique<btRigidBody>(info);
  btRigidBody& rb = *body.body_;
  // Starts from the flags the constructor set, so that those bits are kept.
  int flags = rb.getCollisionFlags();
  if (body.IsKinematic()) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
  if (solids == 0) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  rb.setCollisionFlags(flags);
  // Must be set before addRigidBody, which would otherwise give a dynamic body the world's
  // gravity.
  rb.setFlags(rb.getFlags() | BT_DISABLE_WORLD_GRAVITY);
  rb.setActivationState(DISABLE_DEACTIVATION);
  rb.setUserPointer(&body);
  // The body and its sensor carry the same user pointer; the tag tells which of the two a Bullet
  // object is.
  rb.setUserIndex(BulletWorld::kBodyTag);
  bullet_.World().addRigidBody(&rb);
  if (triggerShape) {
    // Triggers need an object of their own, because CF_NO_CONTACT_RESPONSE holds for a whole
    // object and would make the solid shapes pass through things too. Bullet does not simulate it,
    // so PlaceSensor has to move it along.
    body.sensor_ = std::make_unique<btCollisionObject>();
    btCollisionObject& sensor = *body.sensor_;
    sensor.setCollisionShape(triggerShape);
    sensor.setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE);
    sensor.setActivationState(DISABLE_DEACTIVATION);
    sensor.setWorldTransform(pose);
    sensor.setUserPointer(&body);
    sensor.setUserIndex(BulletWorld::kSensorTag);
    bullet_.World().addCollisionObject(&sensor, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
  }
  body.world_ = &world_;
  body.builtScale_ = glm::abs(transform.LossyScale());
  body.ApplyGravity();
  body.ApplyFactors();
  // Puts back the velocities DropBody saved, so a body rebuilt in flight keeps going.
  if (!body.IsKinematic()) {
    rb.setLinearVelocity(ToBt(body.velocity_));
    rb.setAngularVelocity(ToBt(body.angularVelocity_));
  }
  body.ResetInterpolation();
  body.bodyIndex_ = static_cast<int>(bodies_.size());
  bodies_.push_back(&body);
  body.watch_ = engine_.Changes().Watch(bodiesReader_, transform, &body);
  body.seenChange_ = transform.ChangeCount();
  // DropBody took the body off the movers list; a move still waiting puts it back on.
  if (body.movePositionPending_ || body.moveRotationPending_) MoveRequested(body);

  for (Rigidbody* outer : outers) {
    try {
      // This body has world_ set by now, so the outer one's collection stops at it. A failure is
      // reported instead of thrown, as this body is already complete.
      BuildBody(*outer);
    } catch (...) {
      ReportUnhandledError(outer->OwnerDescription(), std::current_exception());
    }
  }
}

// Undoes BuildBody and does nothing for a body that is not built. With forgetTouches false, the
// caller takes on clearing ended contacts once the rebuild is done.
void PhysicsMembership::DropBody(Rigidbody& body, bool forgetTouches) {
  if (!body.body_) return;
  if (!body.IsKinematic()) {
    body.velocity_ = ToGlm(body.body_->getLinearVelocity());
    body.angularVelocity_ = ToGlm(body.body_->getAngularVelocity());
  }
  // Bullet's world holds raw pointers, so both objects leave it before they are destroyed. The
  // body then goes before the compounds and motion state it points to, and the compounds before
  // their child shapes are released.
  bullet_.World().removeRigidBody(body.body_.get());
  if (body.sensor_) bullet_.World().removeCollisionObject(body.sensor_.get());
  body.body_.reset();
  body.sensor_.reset();
  body.compound_.reset();
  body.sensorCompound_.reset();
  body.kinematicState_.reset();
  ChangeTracker& changes = engine_.Changes();
  for (Collider* collider : body.colliders_) {
    shapes_.ReleaseFor(*collider);
    changes.Unwatch(collider->watch_);
    collider->world_ = nullptr;
    collider->body_ = nullptr;
  }
  changes.Unwatch(body.watch_);
  if (body.moveListed_) {
    std::erase(movers_, &body);
    body.moveListed_ = false;
  }
  body.colliders_.clear();
  body.solidCount_ = 0;
  if (body.bodyIndex_ >= 0) {
    // The last body fills the gap, so removal needs no search but changes the order: dropping A
    // from [A, B, C] leaves [C, B]. If the body is itself last, it is written over itself and then
    // popped.
    Rigidbody* last = bodies_.back();
    bodies_[static_cast<std::size_t>(body.bodyIndex_)] = last;
    last->bodyIndex_ = body.bodyIndex_;
    bodies_.pop_back();
    body.bodyIndex_ = -1;
  }
  body.world_ = nullptr;
  if (forgetTouches) contacts_.ForgetLeft();
}

void PhysicsMembership::PartMoved(Collider& collider) {
  Transform& transform = collider.GetTransform();
  if (transform.ChangeCount() == collider.seenChange_) return;
  collider.seenChange_ = transform.ChangeCount();
  Rigidbody& body = *collider.body_;
  const bool reparented = transform.HierarchyChangeCount() != collider.seenHierarchy_;
  collider.seenHierarchy_ = transform.HierarchyChangeCount();
  // A collider moved to another parent under the same body keeps its owner and is handled below as
  // a change of place.
  if (reparented && OwnerOf(collider) != &body) {
    // Moved out of the body, or under a body of its own: the body is built without it, and it finds its place.
    RebuildBody(body);
    return;
  }
  const Placement placement = PlacementOf(body, collider);
  // Shapes are acquired for a given scale, so a new scale needs a new shape and with it a rebuild.
  if (placement.scale != collider.builtScale_) {
    RebuildBody(body);
    return;
  }
  // The usual result when the body moves and carries its children along: local poses are
  // unchanged, so the numbers match exactly.
  if (placement.position == collider.placePosition_ && placement.rotation == collider.placeRotation_) return;
  collider.placePosition_ = placement.position;
  collider.placeRotation_ = placement.rotation;
  UpdatePlacement(body);
}

void PhysicsMembership::UpdatePlacement(Rigidbody& body) {
  const auto solids = static_cast<std::size_t>(body.solidCount_);
  const bool hasTriggers = body.colliders_.size() > solids;
  // A lone shape has no child pose to change: the body is built again, as a compound.
  if ((solids > 0 && !body.compound_) || (hasTriggers && !body.sensorCompound_)) {
    RebuildBody(body);
    return;
  }
  // The old centre and pivot are read before centerOfMass_ changes, since the new pose is worked
  // out from them.
  const glm::vec3 oldCom = body.centerOfMass_;
  const glm::vec3 pivot = body.Position();
  const glm::quat rotation = body.Rotation();
  if (!body.customCenterOfMass_) body.centerOfMass_ = DefaultCenterOfMass(body);
  const glm::vec3 com = body.centerOfMass_;
  for (std::size_t i = 0; i < body.colliders_.size(); ++i) {
    const Collider& collider = *body.colliders_[i];
    // The false below puts off the bounds update, which is then done once per compound instead of
    // once per child.
    btCompoundShape& compound = i < solids ? *body.compound_ : *body.sensorCompound_;
    compound.updateChildTransform(collider.childIndex_, Pose(collider.placePosition_ - com, collider.placeRotation_),
                                  false);
  }
  if (body.compound_) body.compound_->recalculateLocalAabb();
  if (body.sensorCompound_) body.sensorCompound_->recalculateLocalAabb();
  btRigidBody& rb = *body.body_;
  if (!body.IsKinematic()) {
    btVector3 inertia(0, 0, 0);
    btCompoundShape& massShape = solids > 0 ? *body.compound_ : *body.sensorCompound_;
    massShape.calculateLocalInertia(body.Mass(), inertia);
    // The inertia is in the body's frame; updateInertiaTensor turns it into world space for the
    // current rotation.
    rb.setMassProps(body.Mass(), inertia);
    rb.updateInertiaTensor();
  }
  // If the centre goes from (0,0,0) to (1,0,0) with an unturned pivot at (5,0,0), the frame moves
  // to (6,0,0) while the children shift by -1, so the shapes stay where they were.
  if (com != oldCom) {
    // The pivot stays where it is; the simulated frame moves with the centre of mass.
    const btTransform pose = Pose(pivot, rotation) * Offset(com);
    if (body.IsKinematic()) {
      body.kinematicState_->target = pose;
    } else {
      rb.setWorldTransform(pose);
      rb.setInterpolationWorldTransform(pose);
    }
  }
  // Brings the broadphase box in line with the new bounds without waiting for the next step.
  bullet_.World().updateSingleAabb(&rb);
  PlaceSensor(body);
}

void PhysicsMembership::BodyMoved(Rigidbody& body) {
  Transform& transform = body.GetTransform();
  if (transform.ChangeCount() == body.seenChange_) return;
  body.seenChange_ = transform.ChangeCount();
  if (glm::abs(transform.LossyScale()) != body.builtScale_) {
    RebuildBody(body);
    return;
  }
  const btTransform pose = Pose(transform.Position(), transform.Rotation()) * Offset(body.centerOfMass_);
  if (body.IsKinematic()) {
    // A kinematic body gets just a new target, which Bullet reads from the motion state in the
    // step. A dynamic one is moved at once, interpolation pose included, so it is not blended in
    // from the old place.
    body.kinematicState_->target = pose;
  } else {
    body.body_->setWorldTransform(pose);
    body.body_->setInterpolationWorldTransform(pose);
    body.ResetInterpolation();
  }
  PlaceSensor(body);
}

void PhysicsMembership::PlaceSensor(Rigidbody& body) {
  if (!body.sensor_) return;
  // The kinematic case uses the target, because the body's own transform does not catch up until
  // the step.
  body.sensor_->setWorldTransform(body.IsKinematic() ? body.kinematicState_->target : body.body_->getWorldTransform());
}

void PhysicsMembership::MoveRequested(Rigidbody& body) {
  // The flag keeps a body from being listed twice. A request made outside the world is dropped
  // here and picked up by BuildBody through the pending flags.
  if (body.moveListed_ || !body.world_) return;
  body.moveListed_ = true;
  movers_.push_back(&body);
}

}  // namespace engine
