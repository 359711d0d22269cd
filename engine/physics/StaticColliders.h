#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "engine/core/ChangeTracker.h"

class btCollisionObject;

namespace engine {

class BulletWorld;
class Collider;
class Engine;
class PhysicsWorld;
class ShapeCache;
class TriggerContacts;

// The static colliders of a physics world: solid ones in the Bullet world, their objects from a pool so that level
// builds and pickups taken allocate little; triggers in the trigger tree only. Each is watched through the engine's
// ChangeTracker (Reader()) for the step's sync. Internal to the physics module.
class StaticColliders {
 public:
  StaticColliders(PhysicsWorld& world, Engine& engine, BulletWorld& bullet, ShapeCache& shapes,
                  TriggerContacts& contacts);
  // Lets go of whatever is still in the world.
  ~StaticColliders();
  StaticColliders(const StaticColliders&) = delete;
  StaticColliders& operator=(const StaticColliders&) = delete;

  // Into the world where its transform puts it; a trigger is staged for the trigger tree's next bulk build when
  // `staged`, else inserted.
  void Add(Collider& collider, bool staged = false);
  // forgetTouches false: the collider comes straight back (a new shape), so its trigger contacts go on.
  void Remove(Collider& collider, bool forgetTouches = true);
  // Rebuilt in place after a change of geometry or scale.
  void Replace(Collider& collider);
  // To where its transform now puts it.
  void Follow(Collider& collider);

  std::size_t Count() const { return colliders_.size(); }
  ChangeTracker::ReaderId Reader() const { return reader_; }

 private:
  std::unique_ptr<btCollisionObject> TakeObject();
  void GiveBack(std::unique_ptr<btCollisionObject> object);

  PhysicsWorld& world_;
  Engine& engine_;
  BulletWorld& bullet_;
  ShapeCache& shapes_;
  TriggerContacts& contacts_;
  ChangeTracker::ReaderId reader_;
  std::vector<Collider*> colliders_;
  std::vector<std::unique_ptr<btCollisionObject>> spareObjects_;
};

}  // namespace engine
