/*
 * Sets up the Bullet world and translates between its objects and the engine's colliders and
 * bodies. The user index says how to read the user pointer, and both the layer filter and the hit
 * lookup depend on that pairing. Pair filtering goes from Bullet's pair cache through LayerFilter
 * to the layer matrix in the settings.
 */
#include "engine/physics/BulletWorld.h"

#include "engine/core/SceneObject.h"
#include "engine/physics/BulletMath.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

// The settings are held by reference, so they must outlive this world; later changes to the matrix
// are seen by the filter.
BulletWorld::BulletWorld(const PhysicsSettings& settings) : settings_(settings) {
  // The filter reaches the layer matrix through this pointer, so it must be set before Bullet asks
  // about a first pair.
  layerFilter_.world = this;
  triggerObject_.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
  // Tagged as static so that LayerOf() and ColliderOf() can read the shared object like any other
  // static collider's.
  triggerObject_.setUserIndex(kStaticTag);
  world_.getPairCache()->setOverlapFilterCallback(&layerFilter_);
  // Static objects sleep and keep their bounds; only what moves is brought up to date each step.
  world_.setForceUpdateAllAabbs(false);
  world_.setGravity(bullet::ToBt(settings_.gravity));
}

BulletWorld::~BulletWorld() = default;

btCollisionObject& BulletWorld::TriggerObject(const Collider& trigger) {
  // Shape, pose and pointer are overwritten together; a caller holding the result of an earlier
  // call would see the new trigger.
  triggerObject_.setCollisionShape(trigger.shape_);
  triggerObject_.setWorldTransform(bullet::Pose(trigger.placePosition_, trigger.placeRotation_));
  triggerObject_.setUserPointer(const_cast<Collider*>(&trigger));
  return triggerObject_;
}

bool BulletWorld::LayerFilter::needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const {
  const auto* a = static_cast<const btCollisionObject*>(proxy0->m_clientObject);
  const auto* b = static_cast<const btCollisionObject*>(proxy1->m_clientObject);
  if (a->isStaticObject() && b->isStaticObject()) return false;
  // Body and sensor objects both point to the same Rigidbody, which makes the pointers equal.
  if (a->getUserPointer() == b->getUserPointer()) return false;  // a body and its own sensor
  return world->LayersCollide(LayerOf(a), LayerOf(b));
}

int BulletWorld::LayerOf(const btCollisionObject* object) {
  if (object->getUserIndex() == kStaticTag) {
    return static_cast<const Collider*>(object->getUserPointer())->GetSceneObject().Layer();
  }
  // Both remaining tags, body and sensor, store a Rigidbody, so one cast serves them.
  return static_cast<const Rigidbody*>(object->getUserPointer())->GetSceneObject().Layer();
}

Collider* BulletWorld::ColliderOf(const btCollisionObject* object, int child) {
  const int tag = object->getUserIndex();
  if (tag == kStaticTag) return static_cast<Collider*>(object->getUserPointer());
  if (tag != kBodyTag && tag != kSensorTag) return nullptr;
  const auto* body = static_cast<const Rigidbody*>(object->getUserPointer());
  // A body's list holds its solids first, then its triggers. With 2 solids among 5 colliders,
  // sensor child 1 is entry 2 + 1 = 3.
  const int first = tag == kBodyTag ? 0 : body->solidCount_;
  const int count = tag == kBodyTag ? body->solidCount_ : static_cast<int>(body->colliders_.size()) - first;
  if (count == 0) return nullptr;
  // A child outside the range, such as -1 for a plain shape, falls back to the first collider of
  // the group.
  return body->colliders_[first + (child >= 0 && child < count ? child : 0)];
}

void BulletWorld::DropRefusedPairs() {
  struct DropRefused : btOverlapCallback {
    const LayerFilter* filter;
    bool processOverlap(btBroadphasePair& pair) override {
      // Returning true tells Bullet to remove the pair from the cache.
      return !filter->needBroadphaseCollision(pair.m_pProxy0, pair.m_pProxy1);
    }
  } drop;
  drop.filter = &layerFilter_;
  world_.getPairCache()->processAllOverlappingPairs(&drop, &dispatcher_);
}

}  // namespace engine
