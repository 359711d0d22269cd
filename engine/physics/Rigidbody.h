#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/physics/RigidbodyConstraints.h"

class btCollisionShape;
class btMotionState;
class btRigidBody;

namespace engine {

class TypeInfo;

class Collider;
class PhysicsWorld;

// A simulated body made of the colliders on its own object. Its position is the object's pivot; the simulation
// writes the pose back to the transform after every step. Dynamic bodies never fall asleep (game code drives
// them); kinematic ones follow their transform and push dynamic ones.
class Rigidbody : public Component {
 public:
  static const TypeInfo& StaticType();
  Rigidbody();
  ~Rigidbody() override;

  // kg, > 0 and finite (default 1).
  float Mass() const { return mass_; }
  void SetMass(float mass);
  bool UseGravity() const { return useGravity_; }
  void SetUseGravity(bool use);
  bool IsKinematic() const { return isKinematic_; }
  void SetIsKinematic(bool kinematic);
  RigidbodyConstraints Constraints() const { return constraints_; }
  void SetConstraints(RigidbodyConstraints constraints);

  // units/s, world axes; components on frozen position axes read and stay 0.
  glm::vec3 Velocity() const;
  void SetVelocity(const glm::vec3& velocity);
  // rad/s, world axes.
  glm::vec3 AngularVelocity() const;
  void SetAngularVelocity(const glm::vec3& velocity);

  // The pivot's world pose as the simulation sees it; setting it moves the body at once (a teleport).
  glm::vec3 Position() const;
  void SetPosition(const glm::vec3& position);
  glm::quat Rotation() const;
  void SetRotation(const glm::quat& rotation);
  // Moves to the pose during the next step: kinematic bodies sweep there and push what they meet.
  void MovePosition(const glm::vec3& position);
  void MoveRotation(const glm::quat& rotation);

  // Offset of the centre of mass from the pivot in the body's local axes, world units. Defaults to the mean of
  // its colliders' centres until set.
  glm::vec3 CenterOfMass() const;
  void SetCenterOfMass(const glm::vec3& offset);
  void ResetCenterOfMass();
  glm::vec3 WorldCenterOfMass() const;

  const std::vector<Collider*>& Colliders() const { return colliders_; }
  bool InWorld() const { return world_ != nullptr; }

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class Collider;
  friend class PhysicsWorld;
  class KinematicState;

  void ApplyFactors();
  void ApplyGravity();

  PhysicsWorld* world_ = nullptr;
  std::unique_ptr<btRigidBody> body_;
  std::unique_ptr<btCollisionShape> shape_;
  std::unique_ptr<KinematicState> kinematicState_;
  std::vector<Collider*> colliders_;  // compound child order
  bool compound_ = false;
  int bodyIndex_ = -1;  // slot in the world's list of bodies

  float mass_ = 1.0f;
  bool useGravity_ = true;
  bool isKinematic_ = false;
  RigidbodyConstraints constraints_ = RigidbodyConstraints::None;
  glm::vec3 velocity_{0.0f};  // kept while outside the world
  glm::vec3 angularVelocity_{0.0f};
  bool customCenterOfMass_ = false;
  glm::vec3 centerOfMass_{0.0f};
  bool movePositionPending_ = false;
  bool moveRotationPending_ = false;
  glm::vec3 movePosition_{0.0f};
  glm::quat moveRotation_{1.0f, 0.0f, 0.0f, 0.0f};
};

}  // namespace engine
