#pragma once

#include <glm/vec3.hpp>
#include <memory>

#include "engine/core/Component.h"
#include "engine/physics/Bounds.h"

class btCollisionObject;
class btCollisionShape;
struct btDbvtNode;

namespace engine {

class TypeInfo;

class PhysicsWorld;
class Rigidbody;

// A collision volume on a scene object. Without a Rigidbody on the same object it is static: it follows its
// transform, which the world reads before each step. With one it is part of that body. It enters the physics world
// when switched on and leaves it when switched off.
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
  // Surface friction, >= 0 (default 0.5); a body takes that of its first collider.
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

  // A new Bullet shape for this geometry at the given world scale, centred on its own origin (the world puts it
  // at Center()).
  virtual std::unique_ptr<btCollisionShape> MakeShape(const glm::vec3& scale) = 0;
  // Call after any change of geometry: the world rebuilds the shape.
  void GeometryChanged();
  // Checks values that designer data wrote straight into the fields, as the setters would; run before the
  // collider enters the world.
  virtual void CheckValues();

 private:
  friend class PhysicsWorld;
  friend class Rigidbody;

  PhysicsWorld* world_ = nullptr;  // set while the collider is in a world, alone or through its body
  Rigidbody* body_ = nullptr;
  int childIndex_ = 0;  // place in its body's compound shape
  // Static colliders own their shape and object; static triggers sit in the world's trigger tree instead of the
  // Bullet world.
  std::unique_ptr<btCollisionShape> shape_;
  std::unique_ptr<btCollisionObject> object_;
  btDbvtNode* triggerNode_ = nullptr;
  int staticIndex_ = -1;  // slot in the world's list of static colliders
  glm::vec3 builtScale_{1.0f};

  bool isTrigger_ = false;
  glm::vec3 center_{0.0f};
  float friction_ = 0.5f;
  float restitution_ = 0.0f;
};

}  // namespace engine
