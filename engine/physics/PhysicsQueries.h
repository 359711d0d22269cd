#pragma once

#include <BulletCollision/BroadphaseCollision/btDbvt.h>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <span>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/physics/QueryTriggerInteraction.h"
#include "engine/physics/RaycastHit.h"

class btCollisionObject;
class btCollisionShape;
class btConvexShape;

namespace engine {

class BulletWorld;
class Collider;
struct PhysicsSettings;

// The queries of a physics world, over the Bullet world and the static trigger tree; PhysicsWorld states their
// contract. A body's colliders are told apart by the child of its compound a hit names, each checked against the
// query's layer mask and trigger mode on its own. Internal to the physics module.
class PhysicsQueries {
 public:
  PhysicsQueries(BulletWorld& bullet, const PhysicsSettings& settings);

  bool Raycast(const glm::vec3& origin, const glm::vec3& direction, RaycastHit& hit, float maxDistance, int layerMask,
               QueryTriggerInteraction triggers);
  int RaycastNonAlloc(const glm::vec3& origin, const glm::vec3& direction, std::span<RaycastHit> results,
                      float maxDistance, int layerMask, QueryTriggerInteraction triggers);
  int SphereCastNonAlloc(const glm::vec3& origin, float radius, const glm::vec3& direction,
                         std::span<RaycastHit> results, float maxDistance, int layerMask,
                         QueryTriggerInteraction triggers);
  int BoxCastNonAlloc(const glm::vec3& center, const glm::vec3& halfExtents, const glm::vec3& direction,
                      const glm::quat& orientation, std::span<RaycastHit> results, float maxDistance, int layerMask,
                      QueryTriggerInteraction triggers);
  int CapsuleCastNonAlloc(const glm::vec3& point1, const glm::vec3& point2, float radius, const glm::vec3& direction,
                          std::span<RaycastHit> results, float maxDistance, int layerMask,
                          QueryTriggerInteraction triggers);
  int OverlapSphereNonAlloc(const glm::vec3& position, float radius, std::span<Ref<Collider>> results, int layerMask,
                            QueryTriggerInteraction triggers);
  int OverlapBoxNonAlloc(const glm::vec3& center, const glm::vec3& halfExtents, const glm::quat& orientation,
                         std::span<Ref<Collider>> results, int layerMask, QueryTriggerInteraction triggers);
  int OverlapCapsuleNonAlloc(const glm::vec3& point1, const glm::vec3& point2, float radius,
                             std::span<Ref<Collider>> results, int layerMask, QueryTriggerInteraction triggers);

 private:
  struct Found {
    Collider* collider;
    float distance;
    glm::vec3 point, normal;
  };
  struct Filter {
    int layerMask;
    bool triggers;
  };

  bool HitsTriggers(QueryTriggerInteraction triggers) const;
  // Whether a query may meet the object at all; Keeps then decides for each collider a hit names.
  bool Accepts(const btCollisionObject* object, const Filter& filter) const;
  static bool Keeps(const Collider* collider, const Filter& filter);
  // Whether every collider the object stands for is among the first `overlapping` entries of found_.
  bool MetAtStart(const btCollisionObject* object, std::size_t overlapping) const;
  // Query steps: each appends to found_, one entry per collider.
  void CollectRay(const glm::vec3& from, const glm::vec3& to, const Filter& filter, bool closestOnly);
  void CollectOverlaps(btCollisionObject& query, const Filter& filter);
  int Cast(const btConvexShape& shape, const glm::vec3& origin, const glm::quat& rotation, const glm::vec3& direction,
           float maxDistance, std::span<RaycastHit> results, int layerMask, QueryTriggerInteraction triggers);
  int Overlap(const btCollisionShape& shape, const glm::vec3& position, const glm::quat& rotation,
              std::span<Ref<Collider>> results, int layerMask, QueryTriggerInteraction triggers);
  // Distance along the ray at which it leaves everything in the world (grown by margin); < 0 when it misses it.
  float ReachInWorld(const glm::vec3& origin, const glm::vec3& unitDirection, float margin);
  int WriteHits(std::span<RaycastHit> results);
  int WriteColliders(std::span<Ref<Collider>> results);

  BulletWorld& bullet_;
  const PhysicsSettings& settings_;
  std::vector<Found> found_;
  std::vector<Collider*> candidates_;
  std::vector<btCollisionObject*> overlapObjects_;
  btNodeStack nodeStack_;  // kept between queries so tree walks allocate nothing
  btAlignedObjectArray<const btDbvtNode*> rayStack_;
};

}  // namespace engine
