#pragma once

#include <BulletCollision/CollisionShapes/btEmptyShape.h>

#include <cstddef>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <vector>

#include "engine/core/ChangeTracker.h"
#include "engine/physics/ShapeCache.h"
#include "engine/physics/StaticColliders.h"

namespace engine {

class BulletWorld;
class Collider;
class Engine;
class PhysicsWorld;
class Rigidbody;
class Transform;
class TriggerContacts;

// What is in a physics world: static colliders and bodies with the colliders they are made of, kept up to date as
// components switch on and off, change their geometry and move between bodies. A collider belongs to the nearest
// body in the world on its object or an ancestor; without one it is static. What a build scope switches on waits
// for the scope's end and comes in at once (FinishBuild): bodies first, then colliders, the static triggers in one
// bulk build of their tree. Static colliders, bodies and the colliders on a body's descendants are watched through
// the engine's ChangeTracker, each kind by its own reader, for the step's sync. Internal to the physics module.
class PhysicsMembership {
 public:
  PhysicsMembership(PhysicsWorld& world, Engine& engine, BulletWorld& bullet, TriggerContacts& contacts);
  // Lets go of whatever is still in the world; objects normally leave with their switch-off steps.
  ~PhysicsMembership();
  PhysicsMembership(const PhysicsMembership&) = delete;
  PhysicsMembership& operator=(const PhysicsMembership&) = delete;

  // Switched on and off. NotSupportedError for a body that cannot be made (a triangle mesh in a dynamic body);
  // nothing changes then.
  void AddCollider(Collider& collider);
  void RemoveCollider(Collider& collider);
  // Destroyed without its switch-off step: its body is built again without it.
  void ColliderDestroyed(Collider& collider);
  void GeometryChanged(Collider& collider);
  void AddBody(Rigidbody& body);
  void RemoveBody(Rigidbody& body);
  void BodyDestroyed(Rigidbody& body);
  // Builds the body again from its colliders as they are now; touching pairs of colliders that stay go on, and
  // switched-on colliders it no longer takes go to another body or become static.
  void RebuildBody(Rigidbody& body);
  // Takes in everything switched on while a build scope ended.
  void FinishBuild();

  // The step's sync, for a watched transform that changed: a static collider follows it or joins a body that is
  // now its ancestor; a body's collider takes its new place in the body or leaves it; a body is rebuilt at a new
  // scale.
  void StaticMoved(Collider& collider);
  void PartMoved(Collider& collider);
  // A dynamic body's pose changed from outside the simulation (a teleport), or a kinematic one's target.
  void BodyMoved(Rigidbody& body);
  // Puts the body's sensor (its triggers) where the body is.
  static void PlaceSensor(Rigidbody& body);
  void MoveRequested(Rigidbody& body);

  const std::vector<Rigidbody*>& Bodies() const { return bodies_; }
  std::vector<Rigidbody*>& Movers() { return movers_; }
  std::size_t StaticCount() const { return statics_.Count(); }
  std::size_t ShapeCount() const { return shapes_.ShapeCount(); }
  ChangeTracker::ReaderId StaticsReader() const { return statics_.Reader(); }
  ChangeTracker::ReaderId PartsReader() const { return partsReader_; }
  ChangeTracker::ReaderId BodiesReader() const { return bodiesReader_; }

 private:
  // Where a body's collider sits in the body's frame, and its world scale.
  struct Placement {
    glm::vec3 position;
    glm::quat rotation;
    glm::vec3 scale;
  };

  // The nearest body in the world on the collider's object or an ancestor.
  static Rigidbody* OwnerOf(const Collider& collider);
  static Rigidbody* OwnerAbove(const Transform* transform);
  static Placement PlacementOf(const Rigidbody& body, const Collider& collider);
  // The switched-on colliders the body is made of, solid ones first; NotSupportedError for a set it cannot take.
  void CollectColliders(Rigidbody& body, std::vector<Collider*>& out) const;
  void Home(Collider& collider);
  void BuildBody(Rigidbody& body);
  void DropBody(Rigidbody& body, bool forgetTouches = true);
  // New child poses and centre of mass after a collider moved within its body; no new shapes.
  void UpdatePlacement(Rigidbody& body);
  glm::vec3 DefaultCenterOfMass(const Rigidbody& body) const;
  void Pend(Collider& collider);
  void Pend(Rigidbody& body);
  void Unpend(Collider& collider);
  void Unpend(Rigidbody& body);

  PhysicsWorld& world_;
  Engine& engine_;
  BulletWorld& bullet_;
  TriggerContacts& contacts_;
  ShapeCache shapes_;
  btEmptyShape emptyShape_;  // bodies without solid colliders
  StaticColliders statics_;
  ChangeTracker::ReaderId partsReader_, bodiesReader_;

  std::vector<Rigidbody*> bodies_;
  std::vector<Rigidbody*> movers_;  // bodies with a MovePosition or MoveRotation for the next step
  // Switched on while a build scope ends; nullptr marks one that left again.
  std::vector<Collider*> pendingColliders_;
  std::vector<Rigidbody*> pendingBodies_;
};

}  // namespace engine
