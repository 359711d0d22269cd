#pragma once

#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <memory>

#include "engine/core/ChangeTracker.h"
#include "engine/core/Component.h"
#include "engine/physics/Bounds.h"
#include "engine/physics/ShapeDescription.h"

class btCollisionObject;
class btCollisionShape;
struct btDbvtNode;

namespace engine {

class TypeInfo;

class PhysicsWorld;
class Rigidbody;

// A collision volume on a scene object. It is part of the body of the nearest Rigidbody in the world on its own
// object or an ancestor, placed relative to that body's pivot: it moves with the body, touches triggers (or is
// one), and never collides with its own body. With no such body it is static: it follows its transform, which the
// world reads before each step. It enters the physics world when switched on and leaves it when switched off.
class Collider : public Component {
 public:
  static const TypeInfo& StaticType();
  Collider();
  ~Collider() override;

  // Triggers report contacts instead of pushing back.
  bool IsTrigger() const { return isTrigger_; }
  void SetIsTrigger(bool trigger);
  // Offset of the volume from the object's pivot, in the object's local axes (scaled with it).
  glm::vec3 Center() const { return center_; }
  void SetCenter(const glm::vec3& center);
  // Surface friction, >= 0 (default 0.5); a body takes that of its first solid collider.
  float Friction() const { return friction_; }
  void SetFriction(float friction);
  // Bounciness in 0..1 (default 0).
  float Restitution() const { return restitution_; }
  void SetRestitution(float restitution);

  // World axis-aligned bounds; a collider outside the world has bounds of zero size at its centre.
  engine::Bounds Bounds() const;
  // The body this collider is part of, or nullptr for a static collider.
  Rigidbody* AttachedRigidbody() const { return body_; }
  bool InWorld() const { return world_ != nullptr; }

 protected:
  void OnEnable() override;
  void OnDisable() override;

  // The volume at the given world scale (each axis >= 0), centred on its own origin; the world puts it at Center().
  virtual ShapeDescription Shape(const glm::vec3& scale) const = 0;
  // A shape of the collider's own, for a Shape() of kind Custom.
  virtual std::unique_ptr<btCollisionShape> MakeShape(const glm::vec3& scale);
  // Call after any change of geometry: the world rebuilds the shape.
  void GeometryChanged();
  // Checks values that designer data wrote straight into the fields, as the setters would; run before the
  // collider enters the world.
  virtual void CheckValues();

 private:
  friend class BulletWorld;
  friend class PhysicsMembership;
  friend class PhysicsQueries;
  friend class PhysicsStep;
  friend class PhysicsWorld;
  friend class Rigidbody;
  friend class ShapeCache;
  friend class StaticColliders;
  friend class TriggerContacts;
  friend class TriggerTree;

  // What switching on and off and destruction read comes first, in one cache line after the component's own.
  PhysicsWorld* world_ = nullptr;  // set while the collider is in a world, alone or through its body
  Rigidbody* body_ = nullptr;
  // The Bullet shape: the world's shared one for builtShape_, or ownShape_ for a custom one.
  btCollisionShape* shape_ = nullptr;
  std::unique_ptr<btCollisionShape> ownShape_;
  // A static solid's object in the Bullet world, from the world's pool; a static trigger has none, only its leaf in
  // the world's trigger tree (tests give a shared object its shape and pose for the moment).
  std::unique_ptr<btCollisionObject> object_;
  btDbvtNode* triggerNode_ = nullptr;
  int staticIndex_ = -1;   // slot in the world's list of static colliders
  int pendingIndex_ = -1;  // slot in the world's list of what a build scope switched on
  // Static colliders and colliders on a body's descendants watch their transform; seenChange_ is the change count
  // the world last acted on.
  ChangeTracker::WatchId watch_ = ChangeTracker::kNoWatch;
  int childIndex_ = 0;       // place among its body's solid colliders, or among its triggers
  bool destroying_ = false;  // its destructor runs: no body takes it any more
  bool isTrigger_ = false;
  ShapeDescription builtShape_;
  glm::vec3 builtScale_{1.0f};
  std::uint64_t seenChange_ = 0;
  std::uint64_t seenHierarchy_ = 0;  // its transform's HierarchyChangeCount, likewise
  // Where its volume's centre sits and how it is turned: in the body's frame (the pivot's, unscaled) for a body's
  // collider, in the world for a static one.
  glm::vec3 placePosition_{0.0f};
  glm::quat placeRotation_{1.0f, 0.0f, 0.0f, 0.0f};

  glm::vec3 center_{0.0f};
  float friction_ = 0.5f;
  float restitution_ = 0.0f;
};

}  // namespace engine
