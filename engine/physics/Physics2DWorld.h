#pragma once

#include <glm/vec2.hpp>
#include <limits>
#include <memory>
#include <span>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Ref.h"
#include "engine/physics/CapsuleCollider2D.h"
#include "engine/physics/ContactFilter2D.h"
#include "engine/physics/Ray.h"
#include "engine/physics/RaycastHit2D.h"

namespace engine {

class Collider2D;

// The engine's 2D queries on Box2D: engine.GetSystem<Physics2DWorld>(). 2D colliders live in a Box2D world only to
// be found; nothing is simulated. Each query first brings moved colliders up to date, finds candidates by bounds
// and confirms them exactly.
//
// Queries fill a caller's span and return how many they wrote. Casts give one hit per collider, nearest first,
// ties by InstanceId; colliders a cast starts in come first at distance 0. Overlaps come in InstanceId order.
// Box and capsule casts stop within 0.015 units of the contact (Box2D's linear slop). Angles are degrees.
class Physics2DWorld : public EngineSystem {
 public:
  static constexpr float Unlimited = std::numeric_limits<float>::infinity();

  explicit Physics2DWorld(Engine& engine);
  ~Physics2DWorld() override;

  static Physics2DWorld& Current();
  // The global "queries hit triggers" setting of 2D, from the physics settings.
  bool QueriesHitTriggers() const;

  int Raycast(const glm::vec2& origin, const glm::vec2& direction, const ContactFilter2D& filter,
              std::span<RaycastHit2D> results, float distance = Unlimited);
  int Linecast(const glm::vec2& start, const glm::vec2& end, const ContactFilter2D& filter,
               std::span<RaycastHit2D> results);
  int CircleCast(const glm::vec2& origin, float radius, const glm::vec2& direction, const ContactFilter2D& filter,
                 std::span<RaycastHit2D> results, float distance = Unlimited);
  int BoxCast(const glm::vec2& origin, const glm::vec2& size, float angle, const glm::vec2& direction,
              const ContactFilter2D& filter, std::span<RaycastHit2D> results, float distance = Unlimited);
  int CapsuleCast(const glm::vec2& origin, const glm::vec2& size, CapsuleCollider2D::CapsuleDirection capsuleDirection,
                  float angle, const glm::vec2& direction, const ContactFilter2D& filter,
                  std::span<RaycastHit2D> results, float distance = Unlimited);
  // Where a 3D ray crosses 2D colliders, each at its own depth (world z); nearest first.
  int GetRayIntersection(const Ray& ray, std::span<RaycastHit2D> results, float distance = Unlimited,
                         int layerMask = -5);

  int OverlapPoint(const glm::vec2& point, const ContactFilter2D& filter, std::span<Ref<Collider2D>> results);
  int OverlapCircle(const glm::vec2& point, float radius, const ContactFilter2D& filter,
                    std::span<Ref<Collider2D>> results);
  int OverlapArea(const glm::vec2& pointA, const glm::vec2& pointB, const ContactFilter2D& filter,
                  std::span<Ref<Collider2D>> results);
  int OverlapBox(const glm::vec2& point, const glm::vec2& size, float angle, const ContactFilter2D& filter,
                 std::span<Ref<Collider2D>> results);
  int OverlapCapsule(const glm::vec2& point, const glm::vec2& size, CapsuleCollider2D::CapsuleDirection direction,
                     float angle, const ContactFilter2D& filter, std::span<Ref<Collider2D>> results);

  std::size_t ColliderCount() const { return colliders_.size(); }

 private:
  friend class Collider2D;
  struct Box2D;
  struct Found {
    Collider2D* collider;
    float distance;
    float fraction;
    glm::vec2 point, normal;
  };

  void Add(Collider2D& collider);
  void Remove(Collider2D& collider);
  void Sync();
  void Rebuild(Collider2D& collider);
  bool Passes(const Collider2D& collider, const ContactFilter2D& filter) const;
  static bool NormalPasses(const glm::vec2& normal, const ContactFilter2D& filter);
  // Candidates whose fattened bounds meet the box, into candidates_.
  void Candidates(const glm::vec2& lo, const glm::vec2& hi);
  int Cast(const Shape2D& shape, const glm::vec2& origin, float angle, const glm::vec2& direction,
           const ContactFilter2D& filter, std::span<RaycastHit2D> results, float distance);
  int Overlap(const Shape2D& shape, const glm::vec2& position, float angle, const ContactFilter2D& filter,
              std::span<Ref<Collider2D>> results);
  int WriteHits(std::span<RaycastHit2D> results);
  int WriteColliders(std::span<Ref<Collider2D>> results);

  Engine& engine_;
  std::unique_ptr<Box2D> box2d_;
  std::vector<Collider2D*> colliders_;
  std::vector<Collider2D*> candidates_;
  std::vector<Found> found_;
};

}  // namespace engine
