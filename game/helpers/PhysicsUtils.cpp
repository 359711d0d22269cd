/*
 * Runs 3D and 2D physics queries into shared result buffers and hands back views over them. Each
 * query makes sure the shared State exists, replaces a missing world or filter with the current
 * default, and passes the world's call as a lambda to ApplyNonAllocFunction, whose element type
 * stands for the kind of result. There are four buffers, for 3D hits, 3D colliders, 2D hits and 2D
 * colliders, so queries of one kind share their storage. State also keeps the layer masks, the
 * default 2D filter and the comparisons by distance.
 */
#include "game/helpers/PhysicsUtils.h"

#include <fmt/format.h>

#include <cfenv>
#include <limits>

#include "engine/core/Engine.h"
#include "engine/core/Errors.h"

namespace SceneHelpers {

using engine::Collider;
using engine::Collider2D;
using engine::ContactFilter2D;
using engine::Physics2DWorld;
using engine::PhysicsWorld;
using engine::QueryTriggerInteraction;
using engine::RaycastHit;
using engine::RaycastHit2D;
using engine::Ref;

// Made on the first use of any member.
struct PhysicsUtils::State {
  // NaN is given a fixed place before every number, and two NaNs count as equal. Plain `<` would
  // make NaN equal to everything, which breaks the strict weak ordering std::sort requires.
  // Distances 3, NaN, 1 come out as NaN, 1, 3.
  Hits::Comparison orderByHitDistance = [](const RaycastHit& a, const RaycastHit& b) {
    const bool nanA = std::isnan(a.distance), nanB = std::isnan(b.distance);
    if (nanA || nanB) return nanA == nanB ? 0 : (nanA ? -1 : 1);
    return a.distance < b.distance ? -1 : (a.distance > b.distance ? 1 : 0);
  };
  // Same ranking as for 3D hits, so both kinds sort alike.
  Hits2D::Comparison orderByHitDistance2D = [](const RaycastHit2D& a, const RaycastHit2D& b) {
    const bool nanA = std::isnan(a.distance), nanB = std::isnan(b.distance);
    if (nanA || nanB) return nanA == nanB ? 0 : (nanA ? -1 : 1);
    return a.distance < b.distance ? -1 : (a.distance > b.distance ? 1 : 0);
  };
  // The vectors are created with elements, not just reserved capacity, so that a span over them
  // has slots to write to. They sit behind shared_ptr because a NonAllocResults view holds its
  // buffer too and keeps an old one alive after it is replaced here.
  std::shared_ptr<std::vector<RaycastHit>> hitsBuffer = std::make_shared<std::vector<RaycastHit>>(buffersInitialSize);
  std::shared_ptr<std::vector<Ref<Collider>>> collidersBuffer =
      std::make_shared<std::vector<Ref<Collider>>>(buffersInitialSize);
  std::shared_ptr<std::vector<RaycastHit2D>> hits2DBuffer =
      std::make_shared<std::vector<RaycastHit2D>>(buffersInitialSize);
  std::shared_ptr<std::vector<Ref<Collider2D>>> colliders2DBuffer =
      std::make_shared<std::vector<Ref<Collider2D>>>(buffersInitialSize);
  // Indexed by layer; bit n of an entry is set when that layer collides with layer n.
  std::array<std::int32_t, 32> masksByLayer{};
  std::array<std::int32_t, 32> masksByLayer2D{};
  ContactFilter2D defaultContactFilter2D;

  // Runs once and copies the collision settings into the tables, so later changes to those
  // settings do not show in the masks.
  State() {
    defaultContactFilter2D = ContactFilter2D{};
    // Only a starting value: DefaultContactFilter2D overwrites it on every call.
    defaultContactFilter2D.useTriggers = false;
    // In two's complement, -5 has every bit set except bit 2, so layer 2 is the one left out.
    defaultContactFilter2D.SetLayerMask(-5);
    defaultContactFilter2D.SetDepth(-std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity());
    const engine::PhysicsSettings& settings = PhysicsWorld::Current().Settings();
    for (int layer = 0; layer < 32; ++layer) {
      // The masks are built unsigned so that setting bit 31 is an ordinary shift, then converted
      // to the signed type. A layer that collides with layers 0 and 3 gets 1 | 8 = 9; one that
      // collides with all 32 gets -1.
      std::uint32_t mask = 0, mask2D = 0;
      for (int other = 0; other < 32; ++other) {
        if (settings.LayersCollide(layer, other)) mask |= 1u << other;
        if (settings.LayersCollide2D(layer, other)) mask2D |= 1u << other;
      }
      masksByLayer[layer] = static_cast<std::int32_t>(mask);
      masksByLayer2D[layer] = static_cast<std::int32_t>(mask2D);
    }
  }
};

// The static is built on the first call, and its constructor reads the settings of the current
// PhysicsWorld, so a world has to be available by then. If the constructor throws, the next call
// tries again.
PhysicsUtils::State& PhysicsUtils::Get() {
  static State state;
  return state;
}

// The four specializations return the shared_ptr itself by reference, not the vector, so a caller
// can put a different buffer in its place. An element type without a specialization here has no
// buffer.
template <>
std::shared_ptr<std::vector<RaycastHit>>& PhysicsUtils::Buffer<RaycastHit>() {
  return Get().hitsBuffer;
}

template <>
std::shared_ptr<std::vector<Ref<Collider>>>& PhysicsUtils::Buffer<Ref<Collider>>() {
  return Get().collidersBuffer;
}

template <>
std::shared_ptr<std::vector<RaycastHit2D>>& PhysicsUtils::Buffer<RaycastHit2D>() {
  return Get().hits2DBuffer;
}

template <>
std::shared_ptr<std::vector<Ref<Collider2D>>>& PhysicsUtils::Buffer<Ref<Collider2D>>() {
  return Get().colliders2DBuffer;
}

// The reference stays valid for the rest of the program, as State is a static. Given to
// NonAllocResults::Sort, the comparison puts the nearest hit first, after any with a NaN distance.
const PhysicsUtils::Hits::Comparison& PhysicsUtils::OrderByHitDistance() { return Get().orderByHitDistance; }
const PhysicsUtils::Hits2D::Comparison& PhysicsUtils::OrderByHitDistance2D() { return Get().orderByHitDistance2D; }

// Scales a buffer length and rounds to the nearest integer, with halves going to the even
// neighbour: a product of 4.5 gives 4, 5.5 gives 6. The length passes through float, so lengths
// above 16777216 may lose precision before they are scaled.
std::int32_t PhysicsUtils::GrownLength(std::int32_t length) {
  const int previous = std::fegetround();
  // nearbyint follows the thread's current rounding mode, so the mode is set here to make the
  // result independent of the caller.
  std::fesetround(FE_TONEAREST);
  const auto grown = static_cast<std::int32_t>(std::nearbyint(static_cast<float>(length) * buffersGrowthFactor));
  // The caller's mode must be put back, or later floating-point work on this thread would round
  // differently.
  std::fesetround(previous);
  return grown;
}

// The range test protects the array access, and comes before Get(), so a bad layer throws without
// building State. Layers 0 and 31 are accepted; -1 and 32 throw.
std::int32_t PhysicsUtils::MaskForLayer(int layer) {
  if (layer < 0 || layer > 31) {
    throw engine::IndexOutOfRangeError(fmt::format("PhysicsUtils::MaskForLayer(): layer {} is outside 0..31", layer));
  }
  return Get().masksByLayer[layer];
}

// Works like MaskForLayer, but reads the separate 2D collision matrix, so the two can differ for
// the same layer.
std::int32_t PhysicsUtils::MaskForLayer2D(int layer) {
  if (layer < 0 || layer > 31) {
    throw engine::IndexOutOfRangeError(fmt::format("PhysicsUtils::MaskForLayer2D(): layer {} is outside 0..31", layer));
  }
  return Get().masksByLayer2D[layer];
}

// The trigger flag is taken from the current 2D world on each call, so a change of that setting
// takes effect at once. The filter is returned by value, and a caller may alter its copy without
// touching the shared one.
ContactFilter2D PhysicsUtils::DefaultContactFilter2D() {
  State& state = Get();
  state.defaultContactFilter2D.useTriggers = Physics2DWorld::Current().QueriesHitTriggers();
  return state.defaultContactFilter2D;
}

// The current world is looked up at each call rather than stored, so queries without a world of
// their own follow a change of the current one.
PhysicsWorld& PhysicsUtils::ValidOrDefault(PhysicsWorld* physicsScene) {
  return physicsScene ? *physicsScene : PhysicsWorld::Current();
}

Physics2DWorld& PhysicsUtils::ValidOrDefault(Physics2DWorld* physicsScene) {
  return physicsScene ? *physicsScene : Physics2DWorld::Current();
}

// A filter that was passed in is used exactly as it is: the world's trigger setting goes only into
// the default one.
ContactFilter2D PhysicsUtils::ValidOrDefault(const Filter2D& contactFilter) {
  return contactFilter ? *contactFilter : DefaultContactFilter2D();
}

namespace {

// The cast below would accept any integer, so the range is tested first; a mode of 3, for
// instance, throws. `operation` is the public method's name and serves only the error text.
QueryTriggerInteraction Triggers(const char* operation, int mode) {
  if (mode < 0 || mode > 2) {
    throw engine::InvalidOperationError(fmt::format(
        "PhysicsUtils::{}(): queryTriggerInteraction {} is not 0 (global), 1 (ignore) or 2 (report)", operation, mode));
  }
  return static_cast<QueryTriggerInteraction>(mode);
}

}  // namespace

// The mode is converted outside the lambda, so a bad one throws before any buffer is touched. The
// lambda captures the parameters by reference and must therefore be finished with before this
// method returns. The other 3D queries follow the same pattern.
PhysicsUtils::Hits PhysicsUtils::RaycastNonAlloc(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                                                 int layerMask, int queryTriggerInteraction,
                                                 PhysicsWorld* physicsScene) {
  Get();
  const QueryTriggerInteraction triggers = Triggers("RaycastNonAlloc", queryTriggerInteraction);
  return ApplyNonAllocFunction<RaycastHit>([&](std::span<RaycastHit> buffer) {
    return ValidOrDefault(physicsScene).RaycastNonAlloc(origin, direction, buffer, maxDistance, layerMask, triggers);
  });
}

// Only unpacks the ray, so an invalid mode is reported by the overload above. The direction is
// passed on without being normalized here.
PhysicsUtils::Hits PhysicsUtils::RaycastNonAlloc(const engine::Ray& ray, float maxDistance, int layerMask,
                                                 int queryTriggerInteraction, PhysicsWorld* physicsScene) {
  return RaycastNonAlloc(ray.origin, ray.direction, maxDistance, layerMask, queryTriggerInteraction, physicsScene);
}

// Writes into the same buffer as the ray, box and capsule casts, so the view of an earlier 3D cast
// must be used up before this call.
PhysicsUtils::Hits PhysicsUtils::SphereCastNonAlloc(const glm::vec3& origin, float radius, const glm::vec3& direction,
                                                    float maxDistance, int layerMask, int queryTriggerInteraction,
                                                    PhysicsWorld* physicsScene) {
  Get();
  const QueryTriggerInteraction triggers = Triggers("SphereCastNonAlloc", queryTriggerInteraction);
  return ApplyNonAllocFunction<RaycastHit>([&](std::span<RaycastHit> buffer) {
    return ValidOrDefault(physicsScene)
        .SphereCastNonAlloc(origin, radius, direction, buffer, maxDistance, layerMask, triggers);
  });
}

// The radius follows the ray here but stands between origin and direction in the overload it
// calls, so the arguments change places.
PhysicsUtils::Hits PhysicsUtils::SphereCastNonAlloc(const engine::Ray& ray, float radius, float maxDistance,
                                                    int layerMask, int queryTriggerInteraction,
                                                    PhysicsWorld* physicsScene) {
  return SphereCastNonAlloc(ray.origin, radius, ray.direction, maxDistance, layerMask, queryTriggerInteraction,
                            physicsScene);
}

// The first three parameters are all glm::vec3, so the compiler does not notice if a caller swaps
// them.
PhysicsUtils::Hits PhysicsUtils::BoxCastNonAlloc(const glm::vec3& center, const glm::vec3& halfExtents,
                                                 const glm::vec3& direction, const glm::quat& orientation,
                                                 float maxDistance, int layerMask, int queryTriggerInteraction,
                                                 PhysicsWorld* physicsScene) {
  Get();
  const QueryTriggerInteraction triggers = Triggers("BoxCastNonAlloc", queryTriggerInteraction);
  return ApplyNonAllocFunction<RaycastHit>([&](std::span<RaycastHit> buffer) {
    return ValidOrDefault(physicsScene)
        .BoxCastNonAlloc(center, halfExtents, direction, orientation, buffer, maxDistance, layerMask, triggers);
  });
}

// The name given to Triggers is a plain string and has to be kept in step with the method name by
// hand.
PhysicsUtils::Hits PhysicsUtils::CapsuleCastNonAlloc(const glm::vec3& point1, const glm::vec3& point2, float radius,
                                                     const glm::vec3& direction, float maxDistance, int layerMask,
                                                     int queryTriggerInteraction, PhysicsWorld* physicsScene) {
  Get();
  const QueryTriggerInteraction triggers = Triggers("CapsuleCastNonAlloc", queryTriggerInteraction);
  return ApplyNonAllocFunction<RaycastHit>([&](std::span<RaycastHit> buffer) {
    return ValidOrDefault(physicsScene)
        .CapsuleCastNonAlloc(point1, point2, radius, direction, buffer, maxDistance, layerMask, triggers);
  });
}

// Overlap queries fill the collider buffer, so hits from an earlier 3D cast stay intact. The
// results are bare collider references without a distance, and the hit comparisons do not apply to
// them.
PhysicsUtils::Colliders PhysicsUtils::OverlapSphereNonAlloc(const glm::vec3& position, float radius, int layerMask,
                                                            int queryTriggerInteraction, PhysicsWorld* physicsScene) {
  Get();
  const QueryTriggerInteraction triggers = Triggers("OverlapSphereNonAlloc", queryTriggerInteraction);
  return ApplyNonAllocFunction<Ref<Collider>>([&](std::span<Ref<Collider>> buffer) {
    return ValidOrDefault(physicsScene).OverlapSphereNonAlloc(position, radius, buffer, layerMask, triggers);
  });
}

// Shares its buffer with the sphere and capsule overlaps, so each of them replaces the others'
// results.
PhysicsUtils::Colliders PhysicsUtils::OverlapBoxNonAlloc(const glm::vec3& center, const glm::vec3& halfExtents,
                                                         const glm::quat& orientation, int layerMask,
                                                         int queryTriggerInteraction, PhysicsWorld* physicsScene) {
  Get();
  const QueryTriggerInteraction triggers = Triggers("OverlapBoxNonAlloc", queryTriggerInteraction);
  return ApplyNonAllocFunction<Ref<Collider>>([&](std::span<Ref<Collider>> buffer) {
    return ValidOrDefault(physicsScene)
        .OverlapBoxNonAlloc(center, halfExtents, orientation, buffer, layerMask, triggers);
  });
}

PhysicsUtils::Colliders PhysicsUtils::OverlapCapsuleNonAlloc(const glm::vec3& point1, const glm::vec3& point2,
                                                             float radius, int layerMask, int queryTriggerInteraction,
                                                             PhysicsWorld* physicsScene) {
  Get();
  const QueryTriggerInteraction triggers = Triggers("OverlapCapsuleNonAlloc", queryTriggerInteraction);
  return ApplyNonAllocFunction<Ref<Collider>>([&](std::span<Ref<Collider>> buffer) {
    return ValidOrDefault(physicsScene).OverlapCapsuleNonAlloc(point1, point2, radius, buffer, layerMask, triggers);
  });
}

// The 2D queries that take a contact filter have no trigger mode to validate; the filter decides
// about triggers. It is resolved inside the lambda, so a missing filter picks up the world's
// trigger setting at the moment of the query.
PhysicsUtils::Hits2D PhysicsUtils::RaycastNonAlloc(const glm::vec2& origin, const glm::vec2& direction, float distance,
                                                   const Filter2D& contactFilter, Physics2DWorld* physicsScene) {
  Get();
  return ApplyNonAllocFunction<RaycastHit2D>([&](std::span<RaycastHit2D> buffer) {
    return ValidOrDefault(physicsScene).Raycast(origin, direction, ValidOrDefault(contactFilter), buffer, distance);
  });
}

// Both ends are given, so there is no direction or distance to pass. The hits go into the buffer
// the other 2D casts use.
PhysicsUtils::Hits2D PhysicsUtils::LinecastNonAlloc(const glm::vec2& start, const glm::vec2& end,
                                                    const Filter2D& contactFilter, Physics2DWorld* physicsScene) {
  Get();
  return ApplyNonAllocFunction<RaycastHit2D>([&](std::span<RaycastHit2D> buffer) {
    return ValidOrDefault(physicsScene).Linecast(start, end, ValidOrDefault(contactFilter), buffer);
  });
}

PhysicsUtils::Hits2D PhysicsUtils::CircleCastNonAlloc(const glm::vec2& origin, float radius, const glm::vec2& direction,
                                                      float distance, const Filter2D& contactFilter,
                                                      Physics2DWorld* physicsScene) {
  Get();
  return ApplyNonAllocFunction<RaycastHit2D>([&](std::span<RaycastHit2D> buffer) {
    return ValidOrDefault(physicsScene)
        .CircleCast(origin, radius, direction, ValidOrDefault(contactFilter), buffer, distance);
  });
}

// The rotation is a single float here, where the 3D box cast takes a quaternion.
PhysicsUtils::Hits2D PhysicsUtils::BoxCastNonAlloc(const glm::vec2& origin, const glm::vec2& size, float angle,
                                                   const glm::vec2& direction, float distance,
                                                   const Filter2D& contactFilter, Physics2DWorld* physicsScene) {
  Get();
  return ApplyNonAllocFunction<RaycastHit2D>([&](std::span<RaycastHit2D> buffer) {
    return ValidOrDefault(physicsScene)
        .BoxCast(origin, size, angle, direction, ValidOrDefault(contactFilter), buffer, distance);
  });
}

// The capsule is given by a size, a direction value and an angle, unlike the 3D version with its
// two points and a radius, so arguments cannot be carried over from one to the other.
PhysicsUtils::Hits2D PhysicsUtils::CapsuleCastNonAlloc(const glm::vec2& origin, const glm::vec2& size,
                                                       CapsuleDirection2D capsuleDirection, float angle,
                                                       const glm::vec2& direction, float distance,
                                                       const Filter2D& contactFilter, Physics2DWorld* physicsScene) {
  Get();
  return ApplyNonAllocFunction<RaycastHit2D>([&](std::span<RaycastHit2D> buffer) {
    return ValidOrDefault(physicsScene)
        .CapsuleCast(origin, size, capsuleDirection, angle, direction, ValidOrDefault(contactFilter), buffer, distance);
  });
}

// The one 2D query here that takes a layer mask instead of a contact filter, so neither the
// default filter's mask nor its trigger flag is applied by this code. It also takes a 3D ray, yet
// its hits land in the 2D buffer.
PhysicsUtils::Hits2D PhysicsUtils::GetRayIntersectionNonAlloc(const engine::Ray& ray, float distance, int layerMask,
                                                              Physics2DWorld* physicsScene) {
  Get();
  return ApplyNonAllocFunction<RaycastHit2D>([&](std::span<RaycastHit2D> buffer) {
    return ValidOrDefault(physicsScene).GetRayIntersection(ray, buffer, distance, layerMask);
  });
}

// The 2D overlaps have a collider buffer of their own, so they disturb neither 2D hits nor 3D
// colliders, only each other's results.
PhysicsUtils::Colliders2D PhysicsUtils::OverlapPointNonAlloc(const glm::vec2& point, const Filter2D& contactFilter,
                                                             Physics2DWorld* physicsScene) {
  Get();
  return ApplyNonAllocFunction<Ref<Collider2D>>([&](std::span<Ref<Collider2D>> buffer) {
    return ValidOrDefault(physicsScene).OverlapPoint(point, ValidOrDefault(contactFilter), buffer);
  });
}

PhysicsUtils::Colliders2D PhysicsUtils::OverlapCircleNonAlloc(const glm::vec2& point, float radius,
                                                              const Filter2D& contactFilter,
                                                              Physics2DWorld* physicsScene) {
  Get();
  return ApplyNonAllocFunction<Ref<Collider2D>>([&](std::span<Ref<Collider2D>> buffer) {
    return ValidOrDefault(physicsScene).OverlapCircle(point, radius, ValidOrDefault(contactFilter), buffer);
  });
}

// The two points are passed on in the order given; nothing here sorts them into a lower and an
// upper corner.
PhysicsUtils::Colliders2D PhysicsUtils::OverlapAreaNonAlloc(const glm::vec2& pointA, const glm::vec2& pointB,
                                                            const Filter2D& contactFilter,
                                                            Physics2DWorld* physicsScene) {
  Get();
  return ApplyNonAllocFunction<Ref<Collider2D>>([&](std::span<Ref<Collider2D>> buffer) {
    return ValidOrDefault(physicsScene).OverlapArea(pointA, pointB, ValidOrDefault(contactFilter), buffer);
  });
}

PhysicsUtils::Colliders2D PhysicsUtils::OverlapBoxNonAlloc(const glm::vec2& point, const glm::vec2& size, float angle,
                                                           const Filter2D& contactFilter,
                                                           Physics2DWorld* physicsScene) {
  Get();
  return ApplyNonAllocFunction<Ref<Collider2D>>([&](std::span<Ref<Collider2D>> buffer) {
    return ValidOrDefault(physicsScene).OverlapBox(point, size, angle, ValidOrDefault(contactFilter), buffer);
  });
}

// The direction value comes before the angle, as in the 2D capsule cast, but here it describes the
// capsule alone, since an overlap does not move.
PhysicsUtils::Colliders2D PhysicsUtils::OverlapCapsuleNonAlloc(const glm::vec2& point, const glm::vec2& size,
                                                               CapsuleDirection2D direction, float angle,
                                                               const Filter2D& contactFilter,
                                                               Physics2DWorld* physicsScene) {
  Get();
  return ApplyNonAllocFunction<Ref<Collider2D>>([&](std::span<Ref<Collider2D>> buffer) {
    return ValidOrDefault(physicsScene)
        .OverlapCapsule(point, size, direction, angle, ValidOrDefault(contactFilter), buffer);
  });
}

}  // namespace SceneHelpers
