#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/physics/CapsuleCollider2D.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/ContactFilter2D.h"
#include "engine/physics/Physics2DWorld.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/QueryTriggerInteraction.h"
#include "engine/physics/Ray.h"
#include "engine/physics/RaycastHit.h"
#include "engine/physics/RaycastHit2D.h"
#include "game/helpers/NonAllocResults.h"

namespace SceneHelpers {

// Physics queries that return every result without a result array per call: each kind of result (3D hits, 3D
// colliders, 2D hits, 2D colliders) has one shared buffer that grows by buffersGrowthFactor whenever a query fills
// it, after which the query runs again. Results come in the engine's order (nearest first for casts, by
// InstanceId for overlaps) unless sorted. Main thread only.
class PhysicsUtils {
 public:
  PhysicsUtils() = delete;

  static constexpr std::int32_t buffersInitialSize = 64;
  static constexpr float buffersGrowthFactor = 1.5f;
  static constexpr float Infinity = std::numeric_limits<float>::infinity();

  using Hits = NonAllocResults<engine::RaycastHit>;
  using Colliders = NonAllocResults<engine::Ref<engine::Collider>>;
  using Hits2D = NonAllocResults<engine::RaycastHit2D>;
  using Colliders2D = NonAllocResults<engine::Ref<engine::Collider2D>>;
  using Filter2D = std::optional<engine::ContactFilter2D>;  // none: DefaultContactFilter2D() as the query runs
  using CapsuleDirection2D = engine::CapsuleCollider2D::CapsuleDirection;

  // Ascending hit distance; a NaN distance orders before every number and equal to another NaN.
  static const Hits::Comparison& OrderByHitDistance();
  static const Hits2D::Comparison& OrderByHitDistance2D();

  static Hits RaycastNonAlloc(const glm::vec3& origin, const glm::vec3& direction, float maxDistance = Infinity,
                              int layerMask = -5, int queryTriggerInteraction = 0,
                              engine::PhysicsWorld* physicsScene = nullptr);
  static Hits RaycastNonAlloc(const engine::Ray& ray, float maxDistance = Infinity, int layerMask = -5,
                              int queryTriggerInteraction = 0, engine::PhysicsWorld* physicsScene = nullptr);
  static Hits SphereCastNonAlloc(const glm::vec3& origin, float radius, const glm::vec3& direction,
                                 float maxDistance = Infinity, int layerMask = -5, int queryTriggerInteraction = 0,
                                 engine::PhysicsWorld* physicsScene = nullptr);
  static Hits SphereCastNonAlloc(const engine::Ray& ray, float radius, float maxDistance = Infinity, int layerMask = -5,
                                 int queryTriggerInteraction = 0, engine::PhysicsWorld* physicsScene = nullptr);
  static Hits BoxCastNonAlloc(const glm::vec3& center, const glm::vec3& halfExtents, const glm::vec3& direction,
                              const glm::quat& orientation, float maxDistance = Infinity, int layerMask = -5,
                              int queryTriggerInteraction = 0, engine::PhysicsWorld* physicsScene = nullptr);
  static Hits CapsuleCastNonAlloc(const glm::vec3& point1, const glm::vec3& point2, float radius,
                                  const glm::vec3& direction, float maxDistance = Infinity, int layerMask = -5,
                                  int queryTriggerInteraction = 0, engine::PhysicsWorld* physicsScene = nullptr);
  static Colliders OverlapSphereNonAlloc(const glm::vec3& position, float radius, int layerMask = -1,
                                         int queryTriggerInteraction = 0, engine::PhysicsWorld* physicsScene = nullptr);
  static Colliders OverlapBoxNonAlloc(const glm::vec3& center, const glm::vec3& halfExtents,
                                      const glm::quat& orientation, int layerMask = -1, int queryTriggerInteraction = 0,
                                      engine::PhysicsWorld* physicsScene = nullptr);
  static Colliders OverlapCapsuleNonAlloc(const glm::vec3& point1, const glm::vec3& point2, float radius,
                                          int layerMask = -1, int queryTriggerInteraction = 0,
                                          engine::PhysicsWorld* physicsScene = nullptr);

  static Hits2D RaycastNonAlloc(const glm::vec2& origin, const glm::vec2& direction, float distance = Infinity,
                                const Filter2D& contactFilter = std::nullopt,
                                engine::Physics2DWorld* physicsScene = nullptr);
  static Hits2D LinecastNonAlloc(const glm::vec2& start, const glm::vec2& end,
                                 const Filter2D& contactFilter = std::nullopt,
                                 engine::Physics2DWorld* physicsScene = nullptr);
  static Hits2D CircleCastNonAlloc(const glm::vec2& origin, float radius, const glm::vec2& direction,
                                   float distance = Infinity, const Filter2D& contactFilter = std::nullopt,
                                   engine::Physics2DWorld* physicsScene = nullptr);
  // angle in degrees.
  static Hits2D BoxCastNonAlloc(const glm::vec2& origin, const glm::vec2& size, float angle, const glm::vec2& direction,
                                float distance = Infinity, const Filter2D& contactFilter = std::nullopt,
                                engine::Physics2DWorld* physicsScene = nullptr);
  static Hits2D CapsuleCastNonAlloc(const glm::vec2& origin, const glm::vec2& size, CapsuleDirection2D capsuleDirection,
                                    float angle, const glm::vec2& direction, float distance = Infinity,
                                    const Filter2D& contactFilter = std::nullopt,
                                    engine::Physics2DWorld* physicsScene = nullptr);
  // A 3D ray against the 2D colliders; a layer mask, no contact filter.
  static Hits2D GetRayIntersectionNonAlloc(const engine::Ray& ray, float distance = Infinity, int layerMask = -5,
                                           engine::Physics2DWorld* physicsScene = nullptr);
  static Colliders2D OverlapPointNonAlloc(const glm::vec2& point, const Filter2D& contactFilter = std::nullopt,
                                          engine::Physics2DWorld* physicsScene = nullptr);
  static Colliders2D OverlapCircleNonAlloc(const glm::vec2& point, float radius,
                                           const Filter2D& contactFilter = std::nullopt,
                                           engine::Physics2DWorld* physicsScene = nullptr);
  // pointA and pointB are opposite corners.
  static Colliders2D OverlapAreaNonAlloc(const glm::vec2& pointA, const glm::vec2& pointB,
                                         const Filter2D& contactFilter = std::nullopt,
                                         engine::Physics2DWorld* physicsScene = nullptr);
  static Colliders2D OverlapBoxNonAlloc(const glm::vec2& point, const glm::vec2& size, float angle,
                                        const Filter2D& contactFilter = std::nullopt,
                                        engine::Physics2DWorld* physicsScene = nullptr);
  static Colliders2D OverlapCapsuleNonAlloc(const glm::vec2& point, const glm::vec2& size, CapsuleDirection2D direction,
                                            float angle, const Filter2D& contactFilter = std::nullopt,
                                            engine::Physics2DWorld* physicsScene = nullptr);

  // Layers that collide with `layer` in the 3D matrix as it was at first use; IndexOutOfRangeError outside 0..31.
  static std::int32_t MaskForLayer(int layer);
  // The same for the 2D matrix.
  static std::int32_t MaskForLayer2D(int layer);
  // A copy of the default 2D filter (every layer but 2, every depth) with its use-triggers flag set from the
  // current engine's global 2D setting first.
  static engine::ContactFilter2D DefaultContactFilter2D();

  // Runs function(buffer) on T's shared buffer, growing it and running again while the function fills it. The
  // function writes at most the span's size and returns how many it wrote.
  template <class T, class F>
  static NonAllocResults<T> ApplyNonAllocFunction(F&& function);

  // The length after `length` in the growth sequence 64, 96, 144, …: length × 1.5 in single precision, halves to
  // the even neighbour.
  static std::int32_t GrownLength(std::int32_t length);
  // Current length of T's shared buffer.
  template <class T>
  static std::size_t BufferLength() {
    return Buffer<T>()->size();
  }

 private:
  struct State;
  static State& Get();
  template <class T>
  static std::shared_ptr<std::vector<T>>& Buffer();
  static engine::PhysicsWorld& ValidOrDefault(engine::PhysicsWorld* physicsScene);
  static engine::Physics2DWorld& ValidOrDefault(engine::Physics2DWorld* physicsScene);
  static engine::ContactFilter2D ValidOrDefault(const Filter2D& contactFilter);
};

template <>
std::shared_ptr<std::vector<engine::RaycastHit>>& PhysicsUtils::Buffer<engine::RaycastHit>();
template <>
std::shared_ptr<std::vector<engine::Ref<engine::Collider>>>& PhysicsUtils::Buffer<engine::Ref<engine::Collider>>();
template <>
std::shared_ptr<std::vector<engine::RaycastHit2D>>& PhysicsUtils::Buffer<engine::RaycastHit2D>();
template <>
std::shared_ptr<std::vector<engine::Ref<engine::Collider2D>>>& PhysicsUtils::Buffer<engine::Ref<engine::Collider2D>>();

template <class T, class F>
NonAllocResults<T> PhysicsUtils::ApplyNonAllocFunction(F&& function) {
  std::shared_ptr<std::vector<T>>& buffer = Buffer<T>();
  for (;;) {
    const int count = function(std::span<T>(*buffer));
    if (count < static_cast<int>(buffer->size())) return NonAllocResults<T>(buffer, count);
    // Full: there may be more. The old buffer stays with any view that still holds it.
    buffer = std::make_shared<std::vector<T>>(
        static_cast<std::size_t>(GrownLength(static_cast<std::int32_t>(buffer->size()))));
  }
}

}  // namespace SceneHelpers
