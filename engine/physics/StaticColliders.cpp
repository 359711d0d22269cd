/*
 * Puts colliders without a body into the physics world, keeps them where their transforms are and
 * takes them out again. Add builds the shape and placement first, then makes a pooled Bullet
 * object for a solid collider or a trigger tree leaf for a trigger, and starts a watch on the
 * transform. Follow moves a collider in place while its scale holds and goes through Replace, a
 * Remove and an Add, when it does not. Each listed collider stores its own slot, which Add and
 * Remove keep in step with the list.
 */
#include "engine/physics/StaticColliders.h"

#include <btBulletDynamicsCommon.h>

#include <new>

#include "engine/core/Engine.h"
#include "engine/physics/BulletMath.h"
#include "engine/physics/BulletWorld.h"
#include "engine/physics/Collider.h"
#include "engine/physics/ShapeCache.h"
#include "engine/physics/TriggerContacts.h"

namespace engine {

using bullet::Pose;

StaticColliders::StaticColliders(PhysicsWorld& world, Engine& engine, BulletWorld& bullet, ShapeCache& shapes,
                                 TriggerContacts& contacts)
    : world_(world), engine_(engine), bullet_(bullet), shapes_(shapes), contacts_(contacts) {
  reader_ = engine_.Changes().AddReader();
}

StaticColliders::~StaticColliders() {
  while (!colliders_.empty()) Remove(*colliders_.back());
  // Comes last, because each Remove above still ends a watch made with this reader.
  engine_.Changes().RemoveReader(reader_);
}

void StaticColliders::Add(Collider& collider, bool staged) {
  Transform& transform = collider.GetTransform();
  // The sign is dropped here and in Follow alike, so mirroring an object does not rebuild its
  // shape.
  shapes_.AcquireFor(collider, glm::abs(transform.LossyScale()));
  // Shape and placement must be set before Stage or Insert below, which compute the trigger's
  // bounds from them.
  collider.placePosition_ = transform.TransformPoint(collider.Center());
  collider.placeRotation_ = transform.Rotation();
  if (!collider.IsTrigger()) {
    std::unique_ptr<btCollisionObject> object = TakeObject();
    object->setCollisionShape(collider.shape_);
    object->setWorldTransform(Pose(collider.placePosition_, collider.placeRotation_));
    object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
    object->setActivationState(ISLAND_SLEEPING);
    object->setFriction(collider.Friction());
    object->setRestitution(collider.Restitution());
    object->setUserPointer(&collider);
    object->setUserIndex(BulletWorld::kStaticTag);
    collider.object_ = std::move(object);
    // The mask takes every group but the static one, so two static colliders never form a pair.
    bullet_.World().addCollisionObject(collider.object_.get(), btBroadphaseProxy::StaticFilter,
                                       btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
  } else if (staged) {
    bullet_.Triggers().Stage(collider);
  } else {
    bullet_.Triggers().Insert(collider);
  }
  collider.world_ = &world_;
  collider.body_ = nullptr;
  collider.staticIndex_ = static_cast<int>(colliders_.size());
  colliders_.push_back(&collider);
  // Room for every static object to come back to the pool, so that removing one never allocates.
  spareObjects_.reserve(colliders_.capacity());
  collider.watch_ = engine_.Changes().Watch(reader_, transform, &collider);
  collider.seenChange_ = transform.ChangeCount();
  collider.seenHierarchy_ = transform.HierarchyChangeCount();
}

void StaticColliders::Remove(Collider& collider, bool forgetTouches) {
  if (collider.triggerNode_) {
    bullet_.Triggers().Remove(collider);
  } else if (collider.object_) {
    bullet_.World().removeCollisionObject(collider.object_.get());
  }
  if (collider.staticIndex_ >= 0) {
    // Fills the gap with the last collider instead of shifting the rest: removing slot 1 of five
    // moves the one from slot 4 there. When the collider is itself the last, it is written onto
    // itself, which is why its index becomes -1 only afterwards.
    Collider* last = colliders_.back();
    colliders_[static_cast<std::size_t>(collider.staticIndex_)] = last;
    last->staticIndex_ = collider.staticIndex_;
    colliders_.pop_back();
    collider.staticIndex_ = -1;
  }
  engine_.Changes().Unwatch(collider.watch_);
  if (forgetTouches) contacts_.Forget(collider);
  // Only after the object has left the Bullet world, and before the shape it points to is let go.
  GiveBack(std::move(collider.object_));
  shapes_.ReleaseFor(collider);
  collider.world_ = nullptr;
}

std::unique_ptr<btCollisionObject> StaticColliders::TakeObject() {
  if (spareObjects_.empty()) return std::make_unique<btCollisionObject>();
  std::unique_ptr<btCollisionObject> object = std::move(spareObjects_.back());
  spareObjects_.pop_back();
  return object;
}

void StaticColliders::GiveBack(std::unique_ptr<btCollisionObject> object) {
  if (!object) return;
  // Made new in place: nothing of its last use stays.
  object->~btCollisionObject();
  new (object.get()) btCollisionObject();
  spareObjects_.push_back(std::move(object));
}

void StaticColliders::Replace(Collider& collider) {
  // The touching pairs are kept, so one that still overlaps after the rebuild is not reported as
  // new.
  Remove(collider, false);
  try {
    Add(collider);
  } catch (...) {
    // The collider did not come back, so the pairs kept above, which hold plain pointers to it,
    // have to end now.
    contacts_.Forget(collider);
    throw;
  }
}

void StaticColliders::Follow(Collider& collider) {
  Transform& transform = collider.GetTransform();
  if (glm::abs(transform.LossyScale()) != collider.builtScale_) {
    Replace(collider);
    return;
  }
  collider.placePosition_ = transform.TransformPoint(collider.Center());
  collider.placeRotation_ = transform.Rotation();
  if (collider.object_) {
    collider.object_->setWorldTransform(Pose(collider.placePosition_, collider.placeRotation_));
    // The broadphase keeps the bounds it was last given; without this the collider would still be
    // looked up at its old place.
    bullet_.World().updateSingleAabb(collider.object_.get());
  } else {
    bullet_.Triggers().Update(collider);
  }
}

}  // namespace engine
