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

class btCollisionObject;
class btCollisionShape;
class btConvexShape;
class btTransform;

namespace engine {

class Collider;
class Rigidbody;

// The engine's 3D physics on Bullet: engine.GetSystem<PhysicsWorld>(). Each physics step (Phase::PhysicsSimulate)
// it pushes moved transforms into Bullet, simulates FixedDeltaTime(), writes dynamic bodies back to their
// transforms and reports the trigger contacts that began in this step: each pair to every enabled component on
// both colliders' objects, the trigger's object first; pairs in order of their colliders' InstanceIds. A pair is
// skipped when either collider was switched off or destroyed by an earlier callback of the same step.
//
// Queries fill a caller's span and return how many they wrote (at most its size). Casts give one hit per
// collider, nearest first, ties by collider InstanceId; colliders a cast overlaps at its start come first at
// distance 0. Overlaps give every collider whose volume meets the query's (touching counts, apart does not), in
// InstanceId order. Directions need not be unit length; a zero direction finds nothing. Layer masks select the
// colliders' object layers; triggers follow the QueryTriggerInteraction.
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

  std::size_t BodyCount() const { return bodies_.size(); }
  std::size_t StaticColliderCount() const { return statics_.size(); }

 private:
  friend class Collider;
  friend class Rigidbody;
  struct Bullet;
  struct TouchPair {
    std::uint64_t idA, idB;  // idA < idB
    Collider* a;
    Collider* b;
    auto operator<=>(const TouchPair& other) const { return idA != other.idA ? idA <=> other.idA : idB <=> other.idB; }
    bool operator==(const TouchPair& other) const { return idA == other.idA && idB == other.idB; }
  };
  struct Found {
    Collider* collider;
    float distance;
    glm::vec3 point, normal;
  };
  struct Filter {
    int layerMask;
    bool triggers;
  };

  static Collider* ColliderOf(const btCollisionObject* object, int child);
  bool Accepts(const btCollisionObject* object, const Filter& filter) const;

  // Membership, called by colliders and bodies as they switch on and off.
  void AddCollider(Collider& collider);
  void RemoveCollider(Collider& collider);
  void AddStatic(Collider& collider);
  // forgetTouches false: the collider comes straight back (a new shape), so its trigger contacts go on.
  void RemoveStatic(Collider& collider, bool forgetTouches = true);
  // A static collider rebuilt in place after a change of geometry or scale.
  void ReplaceStatic(Collider& collider);
  void AddBody(Rigidbody& body);
  void RemoveBody(Rigidbody& body);
  void RebuildBody(Rigidbody& body);
  void ForgetTouches(const Collider& collider);
  // A dynamic body set to a new pose between steps: queries see it there at once.
  void BodyMoved(Rigidbody& body);
  void ColliderDestroyed(Collider& collider);
  void BuildBody(Rigidbody& body);
  // The body's switched-on colliders in component order; NotSupportedError for a set a body cannot be made of.
  std::vector<Collider*> BodyColliders(Rigidbody& body, int& triggers) const;
  void DropBody(Rigidbody& body, bool forgetTouches = true);
  // Drops touching pairs of colliders no longer in the world.
  void ForgetLeftTouches();

  void Simulate();
  void SyncTransforms();
  void WriteBack();
  void FindTriggerContacts();
  void DispatchTriggerContacts();
  void AddTouch(Collider* a, Collider* b);

  bool HitsTriggers(QueryTriggerInteraction triggers) const;
  // Query steps: each appends to found_, one entry per collider.
  void CollectRay(const glm::vec3& from, const glm::vec3& to, const Filter& filter, bool closestOnly);
  void CollectOverlaps(btCollisionObject& query, const Filter& filter);
  int Cast(const btConvexShape& shape, const glm::vec3& origin, const glm::quat& rotation, const glm::vec3& direction,
           float maxDistance, std::span<RaycastHit> results, int layerMask, QueryTriggerInteraction triggers);
  int Overlap(const btCollisionShape& shape, const glm::vec3& position, const glm::quat& rotation,
              std::span<Ref<Collider>> results, int layerMask, QueryTriggerInteraction triggers);
  // Distance along the ray at which it leaves everything in the world (grown by margin); < 0 when it misses it.
  float ReachInWorld(const glm::vec3& origin, const glm::vec3& unitDirection, float margin) const;
  int WriteHits(std::span<RaycastHit> results);
  int WriteColliders(std::span<Ref<Collider>> results);

  Engine& engine_;
  PhysicsSettings settings_;
  std::unique_ptr<Bullet> bullet_;
  SubscriptionToken simulateHook_ = 0;

  std::vector<Collider*> statics_;
  std::vector<Transform*> staticTransforms_;  // statics_[i]'s transform
  std::vector<Rigidbody*> bodies_;
  std::vector<TouchPair> touching_, touchingNext_;
  std::vector<std::pair<Ref<Collider>, Ref<Collider>>> began_;
  std::vector<Collider*> candidates_;
  std::vector<btCollisionObject*> overlapObjects_;
  std::vector<Rigidbody*> rebuild_;
  std::vector<Found> found_;
};

}  // namespace engine
