/*
 * Answers raycasts, shape casts and overlap tests against a Bullet world plus a separate tree of
 * static triggers. A public call builds a temporary Bullet shape where it needs one and collects
 * into found_, at most one entry per collider, from which the caller's results are written. Cast
 * runs the overlap step first, so colliders met at the start lead found_ and the sweep leaves them
 * alone. Queries share found_ and the other scratch lists, so an instance serves one query at a
 * time and none may start inside another.
 */
#include "engine/physics/PhysicsQueries.h"

#include <btBulletDynamicsCommon.h>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Errors.h"
#include "engine/core/MathUtils.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/BulletMath.h"
#include "engine/physics/BulletWorld.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsSettings.h"
#include "engine/physics/QueryResults.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

using bullet::Pose;
using bullet::ToBt;
using bullet::ToGlm;

namespace {

// A hit on a compound names its child shape (in the triangle index); the one to look the collider up by.
int HitChild(const btCollisionObject* object, const btCollisionWorld::LocalShapeInfo* shape) {
  // For a shape that is not a compound the triangle index can be a mesh triangle, which is no
  // child number, so it counts as child 0, as does a hit without shape info.
  return shape && object->getCollisionShape()->isCompound() ? shape->m_triangleIndex : 0;
}

// Hits report the normal in the object's axes unless told otherwise.
glm::vec3 HitNormal(const btCollisionObject* object, const btVector3& normal, bool normalInWorldSpace) {
  // Only the basis is applied, since a direction must not pick up the object's position.
  return glm::normalize(ToGlm(normalInWorldSpace ? normal : object->getWorldTransform().getBasis() * normal));
}

// Query results rarely exceed this; more only grows the lists once.
constexpr std::size_t kScratchReserve = 256;

bool IsFinite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

void CheckExtent(const char* operation, const char* what, float value) {
  // Written as a negated comparison so that NaN, which fails every comparison, is refused too;
  // isfinite then catches infinity. Zero passes.
  if (!(value >= 0.0f) || !std::isfinite(value)) {
    throw InvalidOperationError(
        fmt::format("PhysicsWorld::{}(): {} {} is not a finite value >= 0", operation, what, value));
  }
}

}  // namespace

PhysicsQueries::PhysicsQueries(BulletWorld& bullet, const PhysicsSettings& settings)
    : bullet_(bullet), settings_(settings) {
  nodeStack_.reserve(128);
  rayStack_.reserve(128);
  found_.reserve(kScratchReserve);
  candidates_.reserve(kScratchReserve);
  overlapObjects_.reserve(kScratchReserve);
}

// Resolves a query's trigger mode to a plain yes or no. The global setting is read through a
// reference on each call, so a change to it applies from the next query.
bool PhysicsQueries::HitsTriggers(QueryTriggerInteraction triggers) const {
  switch (triggers) {
    case QueryTriggerInteraction::Ignore:
      return false;
    case QueryTriggerInteraction::Collide:
      return true;
    case QueryTriggerInteraction::UseGlobal:
      break;
  }
  return settings_.queriesHitTriggers;
}

// Tests one collider: layer 3 under mask 8 gives (8 >> 3) & 1 = 1 and is kept, while layer 2 gives
// 0 and is dropped. The layer must be within 0..31, because a wider shift is undefined. A null
// collider is never kept, so callers can pass on a failed lookup.
bool PhysicsQueries::Keeps(const Collider* collider, const Filter& filter) {
  if (!collider || (!filter.triggers && collider->IsTrigger())) return false;
  return (static_cast<std::uint32_t>(filter.layerMask) >> collider->GetSceneObject().Layer()) & 1u;
}

bool PhysicsQueries::Accepts(const btCollisionObject* object, const Filter& filter) const {
  // The user index tells what the user pointer is: a Collider for a static object, a Rigidbody for
  // a body or its sensor. Casting without looking at the tag first would read the wrong type.
  switch (object->getUserIndex()) {
    case BulletWorld::kStaticTag:
      return Keeps(static_cast<const Collider*>(object->getUserPointer()), filter);
    case BulletWorld::kBodyTag:
    case BulletWorld::kSensorTag: {
      // Only a body with a collider the filter keeps is worth its narrowphase test.
      const auto* body = static_cast<const Rigidbody*>(object->getUserPointer());
      const bool solid = object->getUserIndex() == BulletWorld::kBodyTag;
      if (!solid && !filter.triggers) return false;
      // A body's colliders_ list holds those of the solid object first and those of the sensor
      // from solidCount_ on. With solidCount_ 2 and five colliders, the body object stands for
      // entries 0 and 1 and the sensor for 2 to 4.
      const std::size_t first = solid ? 0 : static_cast<std::size_t>(body->solidCount_);
      const std::size_t end = solid ? static_cast<std::size_t>(body->solidCount_) : body->colliders_.size();
      for (std::size_t i = first; i < end; ++i) {
        if (Keeps(body->colliders_[i], filter)) return true;
      }
      return false;
    }
    default:
      return false;
  }
}

// Lets Cast skip the sweep of an object whose result is already settled. If a body has two
// colliders and the start overlapped one, the answer is false and the body is swept for the other.
// A collider the filter dropped is not in found_ either, so its body is swept as well and Keeps
// drops it again.
bool PhysicsQueries::MetAtStart(const btCollisionObject* object, std::size_t overlapping) const {
  const auto found = [&](const Collider* collider) {
    for (std::size_t i = 0; i < overlapping; ++i) {
      if (found_[i].collider == collider) return true;
    }
    return false;
  };
  if (overlapping == 0) return false;
  if (object->getUserIndex() == BulletWorld::kStaticTag) {
    return found(static_cast<const Collider*>(object->getUserPointer()));
  }
  const auto* body = static_cast<const Rigidbody*>(object->getUserPointer());
  const bool solid = object->getUserIndex() == BulletWorld::kBodyTag;
  const std::size_t first = solid ? 0 : static_cast<std::size_t>(body->solidCount_);
  const std::size_t end = solid ? static_cast<std::size_t>(body->solidCount_) : body->colliders_.size();
  // With no colliders the loop below would find nothing missing and report the object as met.
  if (first == end) return false;
  for (std::size_t i = first; i < end; ++i) {
    if (!found(body->colliders_[i])) return false;
  }
  return true;
}

// Merges the origin with the bounds of both broadphase trees and the static triggers, then finds
// where the ray leaves that box. This turns an infinite maxDistance into a finite segment Bullet
// can test. The result is negative only when there is nothing to hit; a ray pointing away from
// everything still gets a positive reach, as the origin is part of the box.
float PhysicsQueries::ReachInWorld(const glm::vec3& origin, const glm::vec3& unitDirection, float margin) {
  btDbvtVolume all = btDbvtVolume::FromCR(ToBt(origin), 0);
  bool any = false;
  const auto add = [&](const btDbvt& tree) {
    if (!tree.m_root) return;
    Merge(all, tree.m_root->volume, all);
    any = true;
  };
  add(bullet_.Broadphase().m_sets[0]);
  add(bullet_.Broadphase().m_sets[1]);
  // MergeBounds stands on the left of the || so that it runs even when a tree was already merged;
  // the other way round the triggers would be left out of the box.
  any = bullet_.Triggers().MergeBounds(all) || any;
  if (!any) return -1.0f;
  // The extra unit keeps the exit beyond the outermost surfaces. From x = 0 along +x, with bounds
  // ending at 10 and margin 0, the reach is 11.
  const glm::vec3 lo = ToGlm(all.Mins()) - glm::vec3(margin + 1.0f);
  const glm::vec3 hi = ToGlm(all.Maxs()) + glm::vec3(margin + 1.0f);
  // The origin lies inside the box (it was merged in), so the exit is the nearest far slab.
  float exit = std::numeric_limits<float>::max();
  // An axis the ray does not move along sets no limit. A unit direction has at least one nonzero
  // component, so exit always gets a value.
  for (int axis = 0; axis < 3; ++axis) {
    const float d = unitDirection[axis];
    if (d > 0) exit = std::min(exit, (hi[axis] - origin[axis]) / d);
    if (d < 0) exit = std::min(exit, (lo[axis] - origin[axis]) / d);
  }
  return exit;
}

// Runs one callback over the Bullet world and then over the static triggers. With closestOnly,
// found_ ends with the nearest hit alone; otherwise it gets the nearest hit of each collider the
// filter keeps.
void PhysicsQueries::CollectRay(const glm::vec3& from, const glm::vec3& to, const Filter& filter, bool closestOnly) {
  struct Callback : btCollisionWorld::RayResultCallback {
    PhysicsQueries* world;
    const Filter* filter;
    bool closestOnly;
    glm::vec3 from, to;
    // Replaces Bullet's own group and mask test, so the filter alone decides which objects are
    // tested.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
      return world->Accepts(static_cast<const btCollisionObject*>(proxy->m_clientObject), *filter);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override {
      const btCollisionObject* object = result.m_collisionObject;
      Collider* collider = BulletWorld::ColliderOf(object, HitChild(object, result.m_localShapeInfo));
      // The fraction goes back unchanged, so a collider the filter drops does not hide those
      // behind it.
      if (!Keeps(collider, *filter)) return m_closestHitFraction;
      const glm::vec3 normal = HitNormal(object, result.m_hitNormalLocal, normalInWorldSpace);
      const float fraction = result.m_hitFraction;
      const float length = glm::length(to - from);
      // The fraction runs from 0 to 1 along the segment: 0.25 of a segment 40 long is a distance
      // of 10.
      Found hit{collider, fraction * length, from + (to - from) * fraction, normal};
      m_collisionObject = object;
      if (closestOnly) {
        // Lowering the fraction makes Bullet skip anything farther. What it reports afterwards is
        // nearer, so it can replace the single entry without a comparison.
        m_closestHitFraction = result.m_hitFraction;
        if (world->found_.empty()) {
          world->found_.push_back(hit);
        } else {
          world->found_.front() = hit;
        }
        return m_closestHitFraction;
      }
      // One hit per collider: a mesh or compound reports several.
      for (Found& existing : world->found_) {
        if (existing.collider == collider) {
          if (hit.distance < existing.distance) existing = hit;
          return m_closestHitFraction;
        }
      }
      world->found_.push_back(hit);
      return m_closestHitFraction;
    }
  } callback;
  callback.world = this;
  callback.filter = &filter;
  callback.closestOnly = closestOnly;
  callback.from = from;
  callback.to = to;
  const btVector3 btFrom = ToBt(from), btTo = ToBt(to);
  bullet_.World().rayTest(btFrom, btTo, callback);

  // Static triggers have a tree of their own, which rayTest does not reach. rayTestSingle does not
  // ask needsCollision, so Keeps is called by hand first. The callback carries its closest
  // fraction over from the world pass, so a trigger behind a nearer hit is not reported.
  if (filter.triggers) {
    const btTransform fromPose(btQuaternion::getIdentity(), btFrom), toPose(btQuaternion::getIdentity(), btTo);
    bullet_.Triggers().RayTest(btFrom, btTo, [&](Collider& trigger) {
      if (!Keeps(&trigger, filter)) return;
      btCollisionObject* object = &bullet_.TriggerObject(trigger);
      btCollisionWorld::rayTestSingle(fromPose, toPose, object, object->getCollisionShape(),
                                      object->getWorldTransform(), callback);
    });
  }
}

// Finds the nearest hit. A zero or non-finite direction, a non-finite origin, and a negative or
// NaN maxDistance count as a miss, while infinity is allowed. On a miss, hit is left untouched.
bool PhysicsQueries::Raycast(const glm::vec3& origin, const glm::vec3& direction, RaycastHit& hit, float maxDistance,
                             int layerMask, QueryTriggerInteraction triggers) {
  found_.clear();
  const float length = glm::length(direction);
  if (!(length > 0) || !IsFinite(origin) || !std::isfinite(length) || !(maxDistance >= 0)) return false;
  // Distances are in world units however long the direction is: (0, 0, 2) with maxDistance 5 ends
  // 5 units away, not 10.
  const glm::vec3 unit = direction / length;
  const float reach = ReachInWorld(origin, unit, 0.0f);
  if (reach < 0) return false;
  const float distance = std::min(maxDistance, reach);
  const Filter filter{layerMask, HitsTriggers(triggers)};
  CollectRay(origin, origin + unit * distance, filter, true);
  if (found_.empty()) return false;
  const auto nearest = std::min_element(found_.begin(), found_.end(), [](const Found& a, const Found& b) {
    return a.distance != b.distance ? a.distance < b.distance : a.collider->InstanceId() < b.collider->InstanceId();
  });
  hit.point = nearest->point;
  hit.normal = nearest->normal;
  hit.distance = nearest->distance;
  hit.collider = nearest->collider;
  found_.clear();
  return true;
}

// Last step of RaycastNonAlloc and Cast: copies the collected entries into the caller's span,
// whose size bounds what can be written.
int PhysicsQueries::WriteHits(std::span<RaycastHit> results) {
  return detail::WriteHitsInOrder(found_, results, [](const Found& found, RaycastHit& hit) {
    hit.point = found.point;
    hit.normal = found.normal;
    hit.distance = found.distance;
    hit.collider = found.collider;
  });
}

int PhysicsQueries::WriteColliders(std::span<Ref<Collider>> results) {
  return detail::WriteCollidersInOrder(found_, results);
}

// Like Raycast, but collects a hit for every collider along the ray. Input that Raycast treats as
// a miss returns 0 here and leaves results untouched.
int PhysicsQueries::RaycastNonAlloc(const glm::vec3& origin, const glm::vec3& direction, std::span<RaycastHit> results,
                                    float maxDistance, int layerMask, QueryTriggerInteraction triggers) {
  found_.clear();
  const float length = glm::length(direction);
  if (!(length > 0) || !IsFinite(origin) || !std::isfinite(length) || !(maxDistance >= 0)) return 0;
  const glm::vec3 unit = direction / length;
  const float reach = ReachInWorld(origin, unit, 0.0f);
  if (reach < 0) return 0;
  CollectRay(origin, origin + unit * std::min(maxDistance, reach), Filter{layerMask, HitsTriggers(triggers)}, false);
  return WriteHits(results);
}

// Narrows down by bounding box first, then lets Bullet's contact test decide for each candidate.
// Entries get distance 0 and a zero point and normal, which Cast fills in afterwards; Overlap
// needs only the colliders.
void PhysicsQueries::CollectOverlaps(btCollisionObject& query, const Filter& filter) {
  btVector3 lo, hi;
  query.getCollisionShape()->getAabb(query.getWorldTransform(), lo, hi);
  const btDbvtVolume volume = btDbvtVolume::FromMM(lo, hi);
  // Every collider met, touching included: a body's compound reports each of its children that the query meets.
  struct Meets : btCollisionWorld::ContactResultCallback {
    const btCollisionObject* query;
    const Filter* filter;
    std::vector<Found>* found;
    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* wrap0, int, int,
                             const btCollisionObjectWrapper* wrap1, int, int) override {
      // Bullet may report points that are still apart. A positive distance is a gap, 0 is touching
      // and a negative one is penetration.
      if (point.getDistance() > 0) return 0;
      // Bullet may pass the pair in either order, so the query object is recognised by its
      // address. Inside a compound, the other wrapper's m_index is the child index.
      const btCollisionObjectWrapper* other = wrap0->getCollisionObject() == query ? wrap1 : wrap0;
      Collider* collider = BulletWorld::ColliderOf(other->getCollisionObject(), other->m_index);
      if (!Keeps(collider, *filter)) return 0;
      for (const Found& existing : *found) {
        if (existing.collider == collider) return 0;
      }
      found->push_back({collider, 0.0f, glm::vec3(0.0f), glm::vec3(0.0f)});
      return 0;
    }
  };
  const auto test = [&](btCollisionObject* object) {
    if (!Accepts(object, filter)) return;
    Meets meets;
    meets.query = &query;
    meets.filter = &filter;
    meets.found = &found_;
    bullet_.World().contactPairTest(&query, object, meets);
  };
  struct Proxies : btDbvt::ICollide {
    std::vector<btCollisionObject*>* objects;
    void Process(const btDbvtNode* leaf) override {
      objects->push_back(static_cast<btCollisionObject*>(static_cast<btBroadphaseProxy*>(leaf->data)->m_clientObject));
    }
  };
  // The world's own trees (moving, static), then the static triggers.
  std::vector<btCollisionObject*>& objects = overlapObjects_;
  objects.clear();
  Proxies proxies;
  proxies.objects = &objects;
  for (btDbvt& tree : bullet_.Broadphase().m_sets) {
    // The walk only gathers objects whose stored bounds meet the query's; no pair is tested until
    // both trees are done.
    if (tree.m_root) tree.collideTVNoStackAlloc(tree.m_root, volume, nodeStack_, proxies);
  }
  for (btCollisionObject* object : objects) test(object);
  if (filter.triggers) {
    // Cast fills candidates_ too, but only after this step has returned, so the two uses do not
    // collide.
    candidates_.clear();
    bullet_.Triggers().Collect(volume, candidates_);
    for (Collider* trigger : candidates_) test(&bullet_.TriggerObject(*trigger));
  }
}

// Wraps the shape in a temporary object that is never added to the world; the contact test needs
// only its shape and pose. The rotation must be a unit quaternion, which the public callers see
// to.
int PhysicsQueries::Overlap(const btCollisionShape& shape, const glm::vec3& position, const glm::quat& rotation,
                            std::span<Ref<Collider>> results, int layerMask, QueryTriggerInteraction triggers) {
  found_.clear();
  btCollisionObject query;
  query.setCollisionShape(const_cast<btCollisionShape*>(&shape));
  query.setWorldTransform(Pose(position, rotation));
  CollectOverlaps(query, Filter{layerMask, HitsTriggers(triggers)});
  return WriteColliders(results);
}

// Reports what the shape overlaps at the start, then what it meets on the way, one hit per
// collider. The shape moves without turning. Bad input returns 0, by the same rules as for rays.
int PhysicsQueries::Cast(const btConvexShape& shape, const glm::vec3& origin, const glm::quat& rotation,
                         const glm::vec3& direction, float maxDistance, std::span<RaycastHit> results, int layerMask,
                         QueryTriggerInteraction triggers) {
  found_.clear();
  const float length = glm::length(direction);
  if (!(length > 0) || !IsFinite(origin) || !std::isfinite(length) || !(maxDistance >= 0)) return 0;
  const glm::vec3 unit = direction / length;
  const Filter filter{layerMask, HitsTriggers(triggers)};

  // What the shape already overlaps where it starts: distance 0, at the origin, facing back along the cast.
  btCollisionObject start;
  start.setCollisionShape(const_cast<btConvexShape*>(&shape));
  start.setWorldTransform(Pose(origin, rotation));
  CollectOverlaps(start, filter);
  for (Found& found : found_) {
    found.point = origin;
    found.normal = -unit;
  }
  // Entries below this index are final. It has to be taken before the sweep adds more, and it
  // stays valid because found_ only grows from here on.
  const std::size_t overlapping = found_.size();

  btVector3 lo, hi;
  shape.getAabb(btTransform::getIdentity(), lo, hi);
  // The diagonal of the shape's unrotated box is at least as long as the shape reaches from its
  // centre in any rotation. Half extents (1, 1, 0.5) give a margin of 3.
  const float reach = ReachInWorld(origin, unit, glm::length(ToGlm(hi - lo)));
  if (reach < 0) return WriteHits(results);
  const float distance = std::min(maxDistance, reach);
  const btTransform from = Pose(origin, rotation);
  const btTransform to = Pose(origin + unit * distance, rotation);

  struct Callback : btCollisionWorld::ConvexResultCallback {
    PhysicsQueries* world;
    const Filter* filter;
    std::size_t overlapping;
    float distance;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
      // An object met where the cast starts keeps its distance 0 whatever the sweep finds: no sweep against it.
      const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
      return world->Accepts(object, *filter) && !world->MetAtStart(object, overlapping);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override {
      const btCollisionObject* object = result.m_hitCollisionObject;
      Collider* collider = BulletWorld::ColliderOf(object, HitChild(object, result.m_localShapeInfo));
      if (!Keeps(collider, *filter)) return m_closestHitFraction;
      // In Bullet's sweeps m_hitPointLocal is in world space despite its name, so it is used as it
      // is; only the normal may need turning.
      Found hit{collider, result.m_hitFraction * distance, ToGlm(result.m_hitPointLocal),
                HitNormal(object, result.m_hitNormalLocal, normalInWorldSpace)};
      auto& found = world->found_;
      for (std::size_t i = 0; i < found.size(); ++i) {
        if (found[i].collider != collider) continue;
        // A nearer hit replaces one found by the sweep, say 2.5 over 4, but an entry from the
        // start overlap keeps its distance 0. This matters for a body of which only some colliders
        // were met at the start.
        if (i >= overlapping && hit.distance < found[i].distance) found[i] = hit;
        return m_closestHitFraction;
      }
      found.push_back(hit);
      // Unchanged, so that nothing farther is culled.
      return m_closestHitFraction;
    }
  } callback;
  callback.world = this;
  callback.filter = &filter;
  callback.overlapping = overlapping;
  callback.distance = distance;
  bullet_.World().convexSweepTest(&shape, from, to, callback, 0);

  // The box around the start and end poses covers the whole path, since the shape moves in a
  // straight line. objectQuerySingle does not consult needsCollision, so the filter and the start
  // overlap are checked here for each trigger.
  if (filter.triggers) {
    btVector3 lo0, hi0, lo1, hi1;
    shape.getAabb(from, lo0, hi0);
    shape.getAabb(to, lo1, hi1);
    lo0.setMin(lo1);
    hi0.setMax(hi1);
    candidates_.clear();
    bullet_.Triggers().Collect(btDbvtVolume::FromMM(lo0, hi0), candidates_);
    for (Collider* trigger : candidates_) {
      if (!Keeps(trigger, filter)) continue;
      btCollisionObject* object = &bullet_.TriggerObject(*trigger);
      if (MetAtStart(object, overlapping)) continue;
      btCollisionWorld::objectQuerySingle(&shape, from, to, object, object->getCollisionShape(),
                                          object->getWorldTransform(), callback, 0);
    }
  }
  return WriteHits(results);
}

// Throws on a negative or non-finite radius, unlike a bad direction or distance, which just yields
// 0 hits. Radius 0 is accepted.
int PhysicsQueries::SphereCastNonAlloc(const glm::vec3& origin, float radius, const glm::vec3& direction,
                                       std::span<RaycastHit> results, float maxDistance, int layerMask,
                                       QueryTriggerInteraction triggers) {
  CheckExtent("SphereCastNonAlloc", "radius", radius);
  btSphereShape shape(radius);
  return Cast(shape, origin, glm::quat(1, 0, 0, 0), direction, maxDistance, results, layerMask, triggers);
}

int PhysicsQueries::BoxCastNonAlloc(const glm::vec3& center, const glm::vec3& halfExtents, const glm::vec3& direction,
                                    const glm::quat& orientation, std::span<RaycastHit> results, float maxDistance,
                                    int layerMask, QueryTriggerInteraction triggers) {
  for (int axis = 0; axis < 3; ++axis) CheckExtent("BoxCastNonAlloc", "half extent", halfExtents[axis]);
  btBoxShape shape(ToBt(halfExtents));
  // Bullet rounds a box's edges by its margin (0.04); a query box keeps them sharp to a millimetre.
  shape.setMargin(std::min(0.001f, std::min({halfExtents.x, halfExtents.y, halfExtents.z})));
  // A pose needs a unit quaternion, so an orientation of another length is scaled to 1 first.
  return Cast(shape, center, glm::normalize(orientation), direction, maxDistance, results, layerMask, triggers);
}

namespace {

// A capsule between two sphere centres: its length axis becomes the pose's y.
struct CapsulePose {
  glm::vec3 center;
  glm::quat rotation;
  // Distance between the two centres, without the caps, as btCapsuleShape expects its height; the
  // full length is this plus twice the radius.
  float cylinder;
};

// Points (0, 0, 0) and (0, 0, 4) give the centre (0, 0, 2), a cylinder of 4 and a rotation that
// takes y to z.
CapsulePose PoseOfCapsule(const glm::vec3& point1, const glm::vec3& point2) {
  const glm::vec3 axis = point2 - point1;
  const float length = glm::length(axis);
  glm::quat rotation(1, 0, 0, 0);
  // Coinciding points have no axis to divide by the length. They keep the identity rotation and a
  // cylinder of 0, which makes the capsule a sphere.
  if (length > 0) rotation = FromToRotation(glm::vec3(0, 1, 0), axis / length);
  return {(point1 + point2) * 0.5f, rotation, length};
}

}  // namespace

// The pose's centre is the cast's origin, so a collider overlapped at the start reports the
// midpoint of the two points as its hit point.
int PhysicsQueries::CapsuleCastNonAlloc(const glm::vec3& point1, const glm::vec3& point2, float radius,
                                        const glm::vec3& direction, std::span<RaycastHit> results, float maxDistance,
                                        int layerMask, QueryTriggerInteraction triggers) {
  CheckExtent("CapsuleCastNonAlloc", "radius", radius);
  const CapsulePose pose = PoseOfCapsule(point1, point2);
  btCapsuleShape shape(radius, pose.cylinder);
  return Cast(shape, pose.center, pose.rotation, direction, maxDistance, results, layerMask, triggers);
}

// Touching counts as overlapping. The radius is checked before the shape is built, so a bad one
// throws without disturbing found_.
int PhysicsQueries::OverlapSphereNonAlloc(const glm::vec3& position, float radius, std::span<Ref<Collider>> results,
                                          int layerMask, QueryTriggerInteraction triggers) {
  CheckExtent("OverlapSphereNonAlloc", "radius", radius);
  btSphereShape shape(radius);
  return Overlap(shape, position, glm::quat(1, 0, 0, 0), results, layerMask, triggers);
}

int PhysicsQueries::OverlapBoxNonAlloc(const glm::vec3& center, const glm::vec3& halfExtents,
                                       const glm::quat& orientation, std::span<Ref<Collider>> results, int layerMask,
                                       QueryTriggerInteraction triggers) {
  for (int axis = 0; axis < 3; ++axis) CheckExtent("OverlapBoxNonAlloc", "half extent", halfExtents[axis]);
  btBoxShape shape(ToBt(halfExtents));
  // Same margin as in BoxCastNonAlloc, so a box overlap and the start of a box cast agree on what
  // they meet; change both together.
  shape.setMargin(std::min(0.001f, std::min({halfExtents.x, halfExtents.y, halfExtents.z})));
  return Overlap(shape, center, glm::normalize(orientation), results, layerMask, triggers);
}

// Uses the same pose as the capsule cast, so swapping point1 and point2 describes the same
// capsule.
int PhysicsQueries::OverlapCapsuleNonAlloc(const glm::vec3& point1, const glm::vec3& point2, float radius,
                                           std::span<Ref<Collider>> results, int layerMask,
                                           QueryTriggerInteraction triggers) {
  CheckExtent("OverlapCapsuleNonAlloc", "radius", radius);
  const CapsulePose pose = PoseOfCapsule(point1, point2);
  btCapsuleShape shape(radius, pose.cylinder);
  return Overlap(shape, pose.center, pose.rotation, results, layerMask, triggers);
}

}  // namespace engine
