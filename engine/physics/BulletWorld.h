#pragma once

#include <btBulletDynamicsCommon.h>

#include "engine/physics/PhysicsSettings.h"
#include "engine/physics/TriggerTree.h"

namespace engine {

class Collider;

// Bullet's objects for one physics world, with the tree of static triggers kept beside them. Every Bullet object
// the world makes names what it stands for in its user index and pointer (the tags below). Internal to the physics
// module.
class BulletWorld {
 public:
  static constexpr int kStaticTag = 1;  // user pointer: a static Collider
  static constexpr int kBodyTag = 2;    // a Rigidbody, its solid colliders in compound order
  static constexpr int kSensorTag = 3;  // a Rigidbody's trigger colliders, following it

  explicit BulletWorld(const PhysicsSettings& settings);
  ~BulletWorld();
  BulletWorld(const BulletWorld&) = delete;
  BulletWorld& operator=(const BulletWorld&) = delete;

  // The collider a hit or contact on a world object names; child is the compound's child index (-1 or 0 for a
  // plain shape). nullptr for objects of no collider (a body with no solid colliders).
  static Collider* ColliderOf(const btCollisionObject* object, int child);
  // The layer of the object that an object of this world stands for.
  static int LayerOf(const btCollisionObject* object);
  bool LayersCollide(int a, int b) const { return (settings_.layerCollisionMatrix[a] >> b) & 1u; }
  // Pairs formed under an old matrix that it now keeps apart go at once.
  void DropRefusedPairs();

  // A static trigger as a Bullet object, for a test against it: one object of this world given the trigger's shape
  // and pose, valid until the next call.
  btCollisionObject& TriggerObject(const Collider& trigger);

  btDiscreteDynamicsWorld& World() { return world_; }
  btCollisionDispatcher& Dispatcher() { return dispatcher_; }
  btDbvtBroadphase& Broadphase() { return broadphase_; }
  TriggerTree& Triggers() { return triggers_; }

 private:
  // Pairs of world objects whose layers collide; static pairs never, nor a body with its own sensor.
  struct LayerFilter : btOverlapFilterCallback {
    const BulletWorld* world = nullptr;
    bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override;
  };

  const PhysicsSettings& settings_;
  btDefaultCollisionConfiguration configuration_;
  btCollisionDispatcher dispatcher_{&configuration_};
  btDbvtBroadphase broadphase_;
  btSequentialImpulseConstraintSolver solver_;
  btDiscreteDynamicsWorld world_{&dispatcher_, &broadphase_, &solver_, &configuration_};
  LayerFilter layerFilter_;
  TriggerTree triggers_;
  btCollisionObject triggerObject_;
};

}  // namespace engine
