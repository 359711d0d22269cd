#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <vector>

#include "engine/core/ChangeTracker.h"
#include "engine/core/Component.h"
#include "engine/physics/RigidbodyConstraints.h"

class btCollisionObject;
class btCompoundShape;
class btRigidBody;

namespace engine {

class TypeInfo;

class Collider;
class PhysicsWorld;

// A simulated body made of the colliders on its object and its descendants, down to the next descendant with a body
// of its own; each is placed relative to the body and moves with it. Its position is the object's pivot; the
// simulation writes the pose back to the transform after every step. Dynamic bodies never fall asleep (game code
// drives them); kinematic ones follow their transform and push dynamic ones. Changes of the hierarchy under a body
// (a collider's object moved into or out of it) take effect at the next physics step.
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

  // Offset of the centre of mass from the pivot in the body's local axes, world units. Until set, the mean of its
  // solid colliders' centres (of its triggers' when it has no solid one), kept up to date as they move.
  glm::vec3 CenterOfMass() const;
  void SetCenterOfMass(const glm::vec3& offset);
  void ResetCenterOfMass();
  glm::vec3 WorldCenterOfMass() const;

  // Where to draw a dynamic body this frame: between its pose before the last physics step and its pose after it,
  // by Engine::PhysicsStepFraction(). Game code reads Position(); other bodies are drawn where they are.
  glm::vec3 InterpolatedPosition() const;
  glm::quat InterpolatedRotation() const;
  // The pivot's pose before the last physics step (after a teleport, the new pose).
  glm::vec3 PreviousPosition() const;
  glm::quat PreviousRotation() const;

  // The colliders the body is made of while in the world: the solid ones first, then the triggers, each in
  // hierarchy order (its own object's, then its descendants' depth first).
  const std::vector<Collider*>& Colliders() const { return colliders_; }
  bool InWorld() const { return world_ != nullptr; }

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class BulletWorld;
  friend class Collider;
  friend class PhysicsMembership;
  friend class PhysicsQueries;
  friend class PhysicsStep;
  friend class PhysicsWorld;
  friend class TriggerContacts;
  class KinematicState;

  void ApplyFactors();
  void ApplyGravity();
  // After a teleport: no drawing between the old pose and the new one.
  void ResetInterpolation();
  void Teleported(const glm::vec3& position, const glm::quat& rotation);

  PhysicsWorld* world_ = nullptr;
  std::unique_ptr<btRigidBody> body_;
  // The solid colliders' shapes when there are several, or one placed off the centre of mass.
  std::unique_ptr<btCompoundShape> compound_;
  // The trigger colliders: an object without contact response that follows the body.
  std::unique_ptr<btCollisionObject> sensor_;
  std::unique_ptr<btCompoundShape> sensorCompound_;
  std::unique_ptr<KinematicState> kinematicState_;
  std::vector<Collider*> colliders_;
  int solidCount_ = 0;     // colliders_[0, solidCount_) are solid
  int bodyIndex_ = -1;     // slot in the world's list of bodies
  int pendingIndex_ = -1;  // slot in the world's list of what a build scope switched on
  ChangeTracker::WatchId watch_ = ChangeTracker::kNoWatch;
  std::uint64_t seenChange_ = 0;  // the transform's change count the world last acted on
  glm::vec3 builtScale_{1.0f};
  bool moveListed_ = false;  // on the world's list of pending moves
  glm::vec3 previousPosition_{0.0f}, currentPosition_{0.0f};
  glm::quat previousRotation_{1.0f, 0.0f, 0.0f, 0.0f}, currentRotation_{1.0f, 0.0f, 0.0f, 0.0f};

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
