#pragma once

#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <limits>
#include <memory>
#include <span>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Ref.h"
#include "engine/physics/PhysicsSettings.h"
#include "engine/physics/QueryTriggerInteraction.h"
#include "engine/physics/RaycastHit.h"

namespace engine {

class BulletWorld;
class Collider;
class PhysicsMembership;
class PhysicsQueries;
class PhysicsStep;
class Rigidbody;
class TriggerContacts;

// The engine's 3D physics on Bullet: engine.GetSystem<PhysicsWorld>(). Each physics step (Phase::PhysicsSimulate)
// it brings into Bullet what moved since the last step (and nothing else), simulates FixedDeltaTime(), writes the
// bodies back to their transforms and reports the trigger contacts that began in this step: each pair to every
// enabled component on both colliders' objects, the trigger's object first; pairs in order of their colliders'
// InstanceIds. A pair is skipped when either collider was switched off or destroyed by an earlier callback of the
// same step. What a build scope makes enters the world at the scope's end, after its objects' enable steps: the
// static triggers in one bulk build of their tree. Colliders of equal volume share one Bullet shape.
//
// Queries fill a caller's span and return how many they wrote (at most its size). Casts give one hit per
// collider, nearest first, ties by collider InstanceId; colliders a cast overlaps at its start come first at
// distance 0. Overlaps give every collider whose volume meets the query's (touching counts, apart does not), in
// InstanceId order. Directions need not be unit length; a zero direction finds nothing. Layer masks select the
// colliders' object layers; triggers follow the QueryTriggerInteraction.
//
// Layers: bodies collide by their own object's layer; trigger contacts and queries read each collider's object
// layer.
class PhysicsWorld : public EngineSystem {
 public:
  static constexpr float Unlimited = std::numeric_limits<float>::infinity();

  explicit PhysicsWorld(Engine& engine);
  ~PhysicsWorld() override;

  // The current engine's world, made on first use.
  static PhysicsWorld& Current();

  const PhysicsSettings& Settings() const { return settings_; }
  // Validated first; the new gravity and layer matrix take effect at once, for pairs already in contact too.
  void SetSettings(const PhysicsSettings& settings);
  glm::vec3 Gravity() const { return settings_.gravity; }

  bool Raycast(const glm::vec3& origin, const glm::vec3& direction, RaycastHit& hit, float maxDistance = Unlimited,
               int layerMask = -5, QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  int RaycastNonAlloc(const glm::vec3& origin, const glm::vec3& direction, std::span<RaycastHit> results,
                      float maxDistance = Unlimited, int layerMask = -5,
                      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  int SphereCastNonAlloc(const glm::vec3& origin, float radius, const glm::vec3& direction,
                         std::span<RaycastHit> results, float maxDistance = Unlimited, int layerMask = -5,
                         QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  int BoxCastNonAlloc(const glm::vec3& center, const glm::vec3& halfExtents, const glm::vec3& direction,
                      const glm::quat& orientation, std::span<RaycastHit> results, float maxDistance = Unlimited,
                      int layerMask = -5, QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  // point1 and point2 are the centres of the end spheres.
  int CapsuleCastNonAlloc(const glm::vec3& point1, const glm::vec3& point2, float radius, const glm::vec3& direction,
                          std::span<RaycastHit> results, float maxDistance = Unlimited, int layerMask = -5,
                          QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  int OverlapSphereNonAlloc(const glm::vec3& position, float radius, std::span<Ref<Collider>> results,
                            int layerMask = -1, QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  int OverlapBoxNonAlloc(const glm::vec3& center, const glm::vec3& halfExtents, const glm::quat& orientation,
                         std::span<Ref<Collider>> results, int layerMask = -1,
                         QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  int OverlapCapsuleNonAlloc(const glm::vec3& point1, const glm::vec3& point2, float radius,
                             std::span<Ref<Collider>> results, int layerMask = -1,
                             QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

  std::size_t BodyCount() const;
  std::size_t StaticColliderCount() const;
  // Bullet shapes held: one for each distinct collider volume.
  std::size_t ShapeCount() const;

 private:
  friend class Collider;
  friend class Rigidbody;
  friend class TriggerContacts;

  PhysicsMembership& Membership() { return *membership_; }
  // OnTriggerContact of every enabled component on self's object, while both colliders live.
  static void DeliverTriggerContact(Ref<Collider>& self, Ref<Collider>& other);

  Engine& engine_;
  PhysicsSettings settings_;
  std::unique_ptr<BulletWorld> bullet_;
  std::unique_ptr<TriggerContacts> contacts_;
  std::unique_ptr<PhysicsMembership> membership_;
  std::unique_ptr<PhysicsStep> step_;
  std::unique_ptr<PhysicsQueries> queries_;
  SubscriptionToken simulateHook_ = 0;
  SubscriptionToken buildEndHook_ = 0;
};

}  // namespace engine
