/*
 * Answers 2D ray, shape-cast and overlap queries, using a Box2D world that nothing here steps: it
 * only finds nearby colliders by their bounds. Raycast, Cast and Overlap clear found_, call Sync
 * to bring the bodies up to their transforms, gather candidates_, filter them, test the exact
 * shapes and write out found_. The other public queries prepare arguments for these three, except
 * GetRayIntersection, which walks the whole collider list itself. found_ and candidates_ are
 * shared by all queries, so one query must finish before another starts.
 */
#include "engine/physics/Physics2DWorld.h"

#include <box2d/b2_distance.h>
#include <box2d/box2d.h>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Errors.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/QueryResults.h"

namespace engine {
namespace {

// Degrees per radian: multiply to get degrees, divide to get radians.
constexpr float kDegrees = 57.29577951308232f;
constexpr float kOverlapTolerance = 10.0f * b2_epsilon;  // what b2TestOverlap counts as touching

b2Vec2 ToB2(const glm::vec2& v) { return {v.x, v.y}; }
glm::vec2 ToGlm(const b2Vec2& v) { return {v.x, v.y}; }

bool IsFinite(const glm::vec2& v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// Zero passes, so a circle may shrink to a point and a box to a line; negative values, NaN and
// infinity throw.
void CheckExtent(const char* operation, const char* what, float value) {
  if (!(value >= 0.0f) || !std::isfinite(value)) {
    throw InvalidOperationError(
        fmt::format("Physics2DWorld::{}(): {} {} is not a finite value >= 0", operation, what, value));
  }
}

// A Shape2D as Box2D's GJK sees it; the vertices live in the proxy holder.
struct Proxy {
  // Box2D keeps a pointer to this array instead of copying it, so a Proxy must outlive every use
  // of its proxy, and a copied Proxy would still point into the original.
  b2Vec2 vertices[4];
  b2DistanceProxy proxy;
  explicit Proxy(const Shape2D& shape) {
    for (int i = 0; i < shape.count; ++i) vertices[i] = ToB2(shape.points[i]);
    proxy.Set(vertices, shape.count, shape.radius);
  }
};

b2Transform Pose(const glm::vec2& position, float angleRadians) {
  return b2Transform(ToB2(position), b2Rot(angleRadians));
}

// Measures the gap between the two shapes with their radii taken off. Circles of radius 1 and 2
// whose centres are 3.5 apart leave 0.5 and do not overlap; at 2.5 apart the distance is 0 and
// they do.
bool Overlaps(const Shape2D& a, const b2Transform& poseA, const Shape2D& b, const b2Transform& poseB) {
  const Proxy pa(a), pb(b);
  b2DistanceInput input;
  input.proxyA = pa.proxy;
  input.proxyB = pb.proxy;
  input.transformA = poseA;
  input.transformB = poseB;
  input.useRadii = true;
  b2SimplexCache cache;
  // b2Distance reads the cache as a starting simplex, so the count must be zeroed to make it start
  // afresh.
  cache.count = 0;
  b2DistanceOutput output;
  b2Distance(&output, &cache, &input);
  return output.distance < kOverlapTolerance;
}

// A rectangle from its corners in anticlockwise order, the first edge along the unit vector `along`. Filled in
// directly: b2PolygonShape::Set welds corners closer than half the linear slop and fails on what is left of a flat
// or tiny rectangle, which ray casts by its edge normals need not.
b2PolygonShape Rectangle(const glm::vec2 (&corners)[4], const glm::vec2& along) {
  b2PolygonShape rectangle;
  rectangle.m_count = 4;
  // Normal i belongs to the edge from corner i to corner i + 1 and points outwards: for along =
  // (1, 0) they are down, right, up and left.
  const glm::vec2 normals[4] = {{along.y, -along.x}, along, {-along.y, along.x}, -along};
  glm::vec2 centroid(0.0f);
  for (int i = 0; i < 4; ++i) {
    rectangle.m_vertices[i] = ToB2(corners[i]);
    rectangle.m_normals[i] = ToB2(normals[i]);
    centroid += corners[i] * 0.25f;
  }
  rectangle.m_centroid = ToB2(centroid);
  return rectangle;
}

// Exact ray against a shape: circles, the capsule's two circles and middle box, or the box.
bool RayCastShape(const Shape2D& shape, const b2Transform& pose, const b2RayCastInput& input, b2RayCastOutput& best) {
  bool hit = false;
  best.normal.SetZero();
  // Starting at the full ray length and accepting only smaller fractions leaves the nearest part:
  // hits at 0.6 and 0.4 give 0.4.
  best.fraction = input.maxFraction;
  const auto take = [&](const b2Shape& part) {
    b2RayCastOutput output{b2Vec2(0, 0), 0};
    if (part.RayCast(&output, input, pose, 0) && output.fraction < best.fraction) {
      best = output;
      hit = true;
    }
  };
  // The first edge is taken to run along +x in the body's frame, so a box's corners must start at
  // the lower left and go anticlockwise, as Box() lays them out.
  if (shape.count == 4) {
    take(Rectangle(shape.points, glm::vec2(1, 0)));
    return hit;
  }
  for (int i = 0; i < shape.count; ++i) {
    b2CircleShape circle;
    circle.m_p = ToB2(shape.points[i]);
    circle.m_radius = shape.radius;
    take(circle);
  }
  // Without a radius the middle box would have no width. The two points must differ, or there is
  // no direction to normalize. Points (0, -1) and (0, 1) with radius 0.5 give along (0, 1), side
  // (-0.5, 0) and corners (0.5, -1), (0.5, 1), (-0.5, 1), (-0.5, -1), which is anticlockwise as
  // Rectangle needs.
  if (shape.count == 2 && shape.radius > 0) {
    const glm::vec2 along = glm::normalize(shape.points[1] - shape.points[0]);
    const glm::vec2 side(-along.y * shape.radius, along.x * shape.radius);
    const glm::vec2 corners[4] = {shape.points[0] - side, shape.points[1] - side, shape.points[1] + side,
                                  shape.points[0] + side};
    take(Rectangle(corners, along));
  }
  return hit;
}

// Fattened bounds of a shape at a pose.
void BoundsOf(const Shape2D& shape, const b2Transform& pose, glm::vec2& lo, glm::vec2& hi) {
  // Starts inverted so that the first point sets both ends. A shape without points stays inverted
  // and changes nothing when merged by min and max, as Reach does.
  lo = glm::vec2(std::numeric_limits<float>::max());
  hi = -lo;
  for (int i = 0; i < shape.count; ++i) {
    const glm::vec2 p = ToGlm(b2Mul(pose, ToB2(shape.points[i])));
    lo = glm::min(lo, p - shape.radius);
    hi = glm::max(hi, p + shape.radius);
  }
}

}  // namespace

struct Physics2DWorld::Box2D {
  b2World world{b2Vec2(0, 0)};
  struct Query : b2QueryCallback {
    std::vector<Collider2D*>* out = nullptr;
    bool ReportFixture(b2Fixture* fixture) override {
      // The pointer is the Collider2D address that Rebuild stored, so both casts must name the
      // same type. A collider has one fixture, so it is reported once per query.
      out->push_back(reinterpret_cast<Collider2D*>(fixture->GetUserData().pointer));
      // Returning false would end the search at the first fixture.
      return true;
    }
  } query;
};

Physics2DWorld::Physics2DWorld(Engine& engine) : engine_(engine), box2d_(std::make_unique<Box2D>()) {
  // The callback appends straight to candidates_, so the list has to be cleared before each
  // search, which Candidates does.
  box2d_->query.out = &candidates_;
  candidates_.reserve(256);
  found_.reserve(256);
}

// Unregisters each collider while the Box2D world still exists, so that a collider living longer
// than this object finds world_ null and does not call back into it. Taking the last one each time
// makes every removal a plain pop.
Physics2DWorld::~Physics2DWorld() {
  while (!colliders_.empty()) Remove(*colliders_.back());
}

Physics2DWorld& Physics2DWorld::Current() { return Engine::Current().GetSystem<Physics2DWorld>(); }

bool Physics2DWorld::QueriesHitTriggers() const {
  const PhysicsWorld* world = engine_.FindSystem<PhysicsWorld>();
  // Without a PhysicsWorld the default from a fresh PhysicsSettings applies.
  return world ? world->Settings().queriesHitTriggers2D : PhysicsSettings{}.queriesHitTriggers2D;
}

void Physics2DWorld::Add(Collider2D& collider) {
  // Adding a registered collider again does nothing, so it keeps one body and one slot.
  if (collider.world_) return;
  b2BodyDef def;
  def.type = b2_staticBody;
  collider.body_ = box2d_->world.CreateBody(&def);
  collider.world_ = this;
  collider.index_ = static_cast<int>(colliders_.size());
  colliders_.push_back(&collider);
  // The new body has no fixture and no pose yet; Rebuild gives it both and needs body_ to be set.
  Rebuild(collider);
}

void Physics2DWorld::Remove(Collider2D& collider) {
  if (!collider.world_) return;
  // Destroying the body also destroys its fixture, so later searches no longer report this
  // collider.
  box2d_->world.DestroyBody(collider.body_);
  collider.body_ = nullptr;
  // Fills the gap with the last entry instead of shifting the rest: removing A from [A, B, C]
  // leaves [C, B] with C's index_ at 0. The list therefore has no lasting order.
  Collider2D* last = colliders_.back();
  colliders_[collider.index_] = last;
  last->index_ = collider.index_;
  colliders_.pop_back();
  // Must follow the write to last->index_, because last may be this very collider.
  collider.index_ = -1;
  collider.world_ = nullptr;
}

// Recomputes everything held for a collider: the synced pose and scale, the exact shape used by
// the narrow tests, the body's transform and the bounds fixture. Sync compares against these
// values later, so they must be stored together.
void Physics2DWorld::Rebuild(Collider2D& collider) {
  Transform& transform = collider.GetTransform();
  // Dropping the sign means Geometry receives no negative scale.
  const glm::vec3 scale = glm::abs(transform.LossyScale());
  const glm::vec3 position = transform.Position();
  const glm::vec3 right = transform.Rotation() * glm::vec3(1, 0, 0);
  collider.syncedPosition_ = glm::vec2(position);
  // The turn is read from where the object's x axis lands in the x-y plane: a quarter turn about z
  // sends it to (0, 1), which gives pi / 2.
  collider.syncedAngle_ = std::atan2(right.y, right.x);
  collider.syncedScale_ = glm::vec2(scale);
  collider.shape_ = collider.Geometry(collider.syncedScale_);
  collider.body_->SetTransform(ToB2(collider.syncedPosition_), collider.syncedAngle_);
  // The old bounds must go first, or the body would carry two fixtures and the collider would be
  // reported twice.
  if (b2Fixture* old = collider.body_->GetFixtureList()) collider.body_->DestroyFixture(old);
  // The broadphase needs only the bounds: a box around the shape in the body's frame.
  glm::vec2 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
  for (int i = 0; i < collider.shape_.count; ++i) {
    lo = glm::min(lo, collider.shape_.points[i] - collider.shape_.radius);
    hi = glm::max(hi, collider.shape_.points[i] + collider.shape_.radius);
  }
  // The lower limit keeps the bounds polygon from going flat for a point or a line. A shape
  // without points also ends up here as a tiny box at the body's origin, since lo and hi cancel
  // out.
  const glm::vec2 half = glm::max((hi - lo) * 0.5f, glm::vec2(b2_linearSlop));
  b2PolygonShape bounds;
  bounds.SetAsBox(half.x, half.y, ToB2((lo + hi) * 0.5f), 0);
  b2FixtureDef fixture;
  fixture.shape = &bounds;
  fixture.isSensor = true;
  fixture.userData.pointer = reinterpret_cast<uintptr_t>(&collider);
  collider.body_->CreateFixture(&fixture);
}

// Runs before each query because moving an object or calling a setter such as SetOffset does not
// tell this world. It recomputes the geometry of every registered collider, so its cost grows with
// their number even when nothing moved.
void Physics2DWorld::Sync() {
  for (Collider2D* collider : colliders_) {
    Transform& transform = collider->GetTransform();
    const glm::vec3 position = transform.Position();
    const glm::vec3 right = transform.Rotation() * glm::vec3(1, 0, 0);
    const glm::vec2 scale = glm::vec2(glm::abs(transform.LossyScale()));
    const Shape2D shape = collider->Geometry(scale);
    bool same = shape.count == collider->shape_.count && shape.radius == collider->shape_.radius;
    // Only the first count points are compared; the comparisons are exact, so the smallest change
    // in a value triggers an update.
    for (int i = 0; same && i < shape.count; ++i) same = shape.points[i] == collider->shape_.points[i];
    if (!same || scale != collider->syncedScale_) {
      Rebuild(*collider);
      // Rebuild has already placed the body, so the pose check below is not needed.
      continue;
    }
    const float angle = std::atan2(right.y, right.x);
    if (glm::vec2(position) != collider->syncedPosition_ || angle != collider->syncedAngle_) {
      collider->syncedPosition_ = glm::vec2(position);
      collider->syncedAngle_ = angle;
      // A pure move or turn keeps the fixture; SetTransform also moves its box in the broadphase.
      collider->body_->SetTransform(ToB2(collider->syncedPosition_), angle);
    }
  }
}

bool Physics2DWorld::Passes(const Collider2D& collider, const ContactFilter2D& filter) const {
  if (!filter.useTriggers && collider.IsTrigger()) return false;
  // Bit n of the mask stands for layer n: a mask of 8 keeps layer 3 alone. The shift needs a layer
  // from 0 to 31, and the unsigned cast lets a mask of -1 mean all 32 layers.
  if (filter.useLayerMask &&
      !((static_cast<std::uint32_t>(filter.layerMask) >> collider.GetSceneObject().Layer()) & 1u)) {
    return false;
  }
  if (filter.useDepth || filter.useOutsideDepth) {
    const float z = collider.GetTransform().Position().z;
    const bool inside = z >= filter.minDepth && z <= filter.maxDepth;
    // The outside test wins if both flags are set. The limits count as inside: with a range of 0
    // to 5, z = 5 is kept by useDepth and dropped by useOutsideDepth.
    if (filter.useOutsideDepth ? inside : !inside) return false;
  }
  return true;
}

bool Physics2DWorld::NormalPasses(const glm::vec2& normal, const ContactFilter2D& filter) {
  if (!filter.useNormalAngle && !filter.useOutsideNormalAngle) return true;
  float angle = std::atan2(normal.y, normal.x) * kDegrees;
  // atan2 gives -180 to 180, shifted here to 0 to 360, so filter ranges must be stated that way: a
  // normal of (0, -1) gives -90 and is compared as 270. As with depth, the outside flag wins.
  if (angle < 0) angle += 360.0f;
  const bool inside = angle >= filter.minNormalAngle && angle <= filter.maxNormalAngle;
  return filter.useOutsideNormalAngle ? !inside : inside;
}

// Gathers colliders whose broadphase box meets the given one. Those boxes are larger than the
// shapes, so the result may hold extra colliders and each still needs an exact test. lo must not
// exceed hi on either axis.
void Physics2DWorld::Candidates(const glm::vec2& lo, const glm::vec2& hi) {
  candidates_.clear();
  b2AABB box;
  box.lowerBound = ToB2(lo);
  box.upperBound = ToB2(hi);
  box2d_->world.QueryAABB(&box2d_->query, box);
}

int Physics2DWorld::WriteHits(std::span<RaycastHit2D> results) {
  // found_ is in the order the search met the colliders; ordering is left to the shared helper.
  return detail::WriteHitsInOrder(found_, results, [](const Found& found, RaycastHit2D& hit) {
    hit.point = found.point;
    hit.normal = found.normal;
    hit.distance = found.distance;
    hit.fraction = found.fraction;
    hit.collider = found.collider;
  });
}

int Physics2DWorld::WriteColliders(std::span<Ref<Collider2D>> results) {
  return detail::WriteCollidersInOrder(found_, results);
}

namespace {

// Distance along a unit direction at which it leaves the bounds of every collider (grown by margin).
float Reach(const std::vector<Collider2D*>& colliders, const glm::vec2& origin, const glm::vec2& unit, float margin,
            const std::function<void(const Collider2D&, glm::vec2&, glm::vec2&)>& bounds) {
  // Starting from the origin keeps it within the bounds even if all colliders lie to one side or
  // there are none.
  glm::vec2 lo = origin, hi = origin;
  for (const Collider2D* collider : colliders) {
    glm::vec2 a, b;
    bounds(*collider, a, b);
    lo = glm::min(lo, a);
    hi = glm::max(hi, b);
  }
  // The extra unit keeps the origin strictly inside, so the exit distance is above zero. The
  // margin leaves room for a cast shape to clear the bounds completely.
  lo -= margin + 1.0f;
  hi += margin + 1.0f;
  // The ray leaves at the nearer of its two exit sides; an axis it does not move along is skipped.
  // From (0, 0) along (0.6, 0.8) with hi at (6, 4), the exits are at 10 and 5, so the result is 5.
  float exit = std::numeric_limits<float>::max();
  for (int axis = 0; axis < 2; ++axis) {
    if (unit[axis] > 0) exit = std::min(exit, (hi[axis] - origin[axis]) / unit[axis]);
    if (unit[axis] < 0) exit = std::min(exit, (lo[axis] - origin[axis]) / unit[axis]);
  }
  return exit;
}

}  // namespace

int Physics2DWorld::Raycast(const glm::vec2& origin, const glm::vec2& direction, const ContactFilter2D& filter,
                            std::span<RaycastHit2D> results, float distance) {
  found_.clear();
  const float length = glm::length(direction);
  // The negated comparisons also reject NaN. A zero direction, a bad origin or a negative distance
  // gives no hits, while an infinite distance is allowed and means unlimited.
  if (!(length > 0) || !std::isfinite(length) || !IsFinite(origin) || !(distance >= 0)) return 0;
  Sync();
  const glm::vec2 unit = direction / length;
  const bool unlimited = !std::isfinite(distance);
  // Box2D needs a finite end point, so an unlimited ray is cut where it has passed all colliders.
  if (unlimited) {
    distance = Reach(colliders_, origin, unit, 0, [](const Collider2D& c, glm::vec2& lo, glm::vec2& hi) {
      BoundsOf(c.shape_, c.body_->GetTransform(), lo, hi);
    });
  }
  const glm::vec2 end = origin + unit * distance;
  Candidates(glm::min(origin, end), glm::max(origin, end));
  Shape2D point;
  point.count = 1;
  const b2Transform at = Pose(origin, 0);
  b2RayCastInput input;
  input.p1 = ToB2(origin);
  input.p2 = ToB2(end);
  // With a limit of 1 the fraction covers the whole segment: a fraction of 0.25 over a distance of
  // 10 is a hit at 2.5.
  input.maxFraction = 1;
  for (Collider2D* collider : candidates_) {
    if (!Passes(*collider, filter)) continue;
    const b2Transform pose = collider->body_->GetTransform();
    // Box2D's ray casts find nothing from inside a shape, so a start that already touches is
    // settled here: a hit at distance 0, at the origin, with the normal facing back along the ray.
    if (Overlaps(point, at, collider->shape_, pose)) {
      if (NormalPasses(-unit, filter)) found_.push_back({collider, 0, 0, origin, -unit});
      continue;
    }
    b2RayCastOutput output{b2Vec2(0, 0), 0};
    if (!RayCastShape(collider->shape_, pose, input, output)) continue;
    const glm::vec2 normal = ToGlm(output.normal);
    if (!NormalPasses(normal, filter)) continue;
    // For an unlimited ray the fraction would refer to the cut length, which the caller never
    // gave, so 0 is reported; the distance is still real.
    found_.push_back({collider, output.fraction * distance, unlimited ? 0.0f : output.fraction,
                      origin + unit * (output.fraction * distance), normal});
  }
  return WriteHits(results);
}

int Physics2DWorld::Linecast(const glm::vec2& start, const glm::vec2& end, const ContactFilter2D& filter,
                             std::span<RaycastHit2D> results) {
  const float length = glm::length(end - start);
  // Equal ends give no direction, so there is no hit even if the point lies in a collider. found_
  // is cleared here because Raycast is not reached.
  if (!(length > 0)) {
    found_.clear();
    return 0;
  }
  // Passing the length as the distance makes the fraction run from start to end: from (0, 0) to
  // (4, 0), a hit at x = 1 gives 0.25.
  return Raycast(start, end - start, filter, results, length);
}

// Sweeps a shape without turning it, following the same steps as Raycast. The angle is in degrees
// and is converted for the start pose.
int Physics2DWorld::Cast(const Shape2D& shape, const glm::vec2& origin, float angle, const glm::vec2& direction,
                         const ContactFilter2D& filter, std::span<RaycastHit2D> results, float distance) {
  found_.clear();
  const float length = glm::length(direction);
  if (!(length > 0) || !std::isfinite(length) || !IsFinite(origin) || !(distance >= 0)) return 0;
  Sync();
  const glm::vec2 unit = direction / length;
  const b2Transform start = Pose(origin, angle / kDegrees);
  glm::vec2 lo0, hi0;
  BoundsOf(shape, start, lo0, hi0);
  const bool unlimited = !std::isfinite(distance);
  if (unlimited) {
    // The diagonal of the shape's own bounds is the margin, so that the whole shape, and not just
    // its origin, gets past the last collider.
    distance = Reach(
        colliders_, origin, unit, glm::length(hi0 - lo0),
        [](const Collider2D& c, glm::vec2& lo, glm::vec2& hi) { BoundsOf(c.shape_, c.body_->GetTransform(), lo, hi); });
  }
  const glm::vec2 travel = unit * distance;
  // The box covers the bounds at both ends of the sweep: a 2 by 2 box at the origin moving by (5,
  // 0) searches (-1, -1) to (6, 1).
  Candidates(glm::min(lo0, lo0 + travel), glm::max(hi0, hi0 + travel));
  const Proxy query(shape);
  for (Collider2D* collider : candidates_) {
    if (!Passes(*collider, filter)) continue;
    const b2Transform pose = collider->body_->GetTransform();
    // The sweep needs shapes that start apart, so an overlap at the start is reported here as a
    // hit at distance 0.
    if (Overlaps(shape, start, collider->shape_, pose)) {
      if (NormalPasses(-unit, filter)) found_.push_back({collider, 0, 0, origin, -unit});
      continue;
    }
    const Proxy target(collider->shape_);
    b2ShapeCastInput input;
    // The collider is the fixed shape A and the query the moving shape B, so the normal points
    // from the collider towards the cast shape and lambda is the part of the travel covered.
    // Swapping them would turn the normal round.
    input.proxyA = target.proxy;
    input.proxyB = query.proxy;
    input.transformA = pose;
    input.transformB = start;
    input.translationB = ToB2(travel);
    b2ShapeCastOutput output;
    if (!b2ShapeCast(&output, &input)) continue;
    const glm::vec2 normal = ToGlm(output.normal);
    if (!NormalPasses(normal, filter)) continue;
    found_.push_back(
        {collider, output.lambda * distance, unlimited ? 0.0f : output.lambda, ToGlm(output.point), normal});
  }
  return WriteHits(results);
}

int Physics2DWorld::CircleCast(const glm::vec2& origin, float radius, const glm::vec2& direction,
                               const ContactFilter2D& filter, std::span<RaycastHit2D> results, float distance) {
  CheckExtent("CircleCast", "radius", radius);
  Shape2D shape;
  shape.count = 1;
  shape.radius = radius;
  return Cast(shape, origin, 0, direction, filter, results, distance);
}

namespace {

// Centred on its own origin, so placing and turning it is left to the pose: size (2, 1) gives
// corners from (-1, -0.5) to (1, 0.5).
Shape2D Box(const glm::vec2& size) {
  Shape2D shape;
  shape.count = 4;
  const glm::vec2 h = size * 0.5f;
  shape.points[0] = {-h.x, -h.y};
  shape.points[1] = {h.x, -h.y};
  shape.points[2] = {h.x, h.y};
  shape.points[3] = {-h.x, h.y};
  return shape;
}

}  // namespace

int Physics2DWorld::BoxCast(const glm::vec2& origin, const glm::vec2& size, float angle, const glm::vec2& direction,
                            const ContactFilter2D& filter, std::span<RaycastHit2D> results, float distance) {
  CheckExtent("BoxCast", "width", size.x);
  CheckExtent("BoxCast", "height", size.y);
  return Cast(Box(size), origin, angle, direction, filter, results, distance);
}

int Physics2DWorld::CapsuleCast(const glm::vec2& origin, const glm::vec2& size,
                                CapsuleCollider2D::CapsuleDirection capsuleDirection, float angle,
                                const glm::vec2& direction, const ContactFilter2D& filter,
                                std::span<RaycastHit2D> results, float distance) {
  // Checked before Make, which so receives only finite sizes of zero or more.
  CheckExtent("CapsuleCast", "width", size.x);
  CheckExtent("CapsuleCast", "height", size.y);
  return Cast(CapsuleCollider2D::Make(size, capsuleDirection), origin, angle, direction, filter, results, distance);
}

// Meets a 3D ray with each collider's plane of constant z and tests the crossing point against the
// 2D shape. The crossing differs with each depth, so there is no single 2D box to search and all
// colliders are visited.
int Physics2DWorld::GetRayIntersection(const Ray& ray, std::span<RaycastHit2D> results, float distance, int layerMask) {
  found_.clear();
  const float length = glm::length(ray.direction);
  if (!(length > 0) || !std::isfinite(length) || !(distance >= 0)) return 0;
  Sync();
  const glm::vec3 unit = ray.direction / length;
  // There is no ContactFilter2D here, so the physics settings decide about triggers.
  const bool triggers = QueriesHitTriggers();
  Shape2D point;
  point.count = 1;
  for (Collider2D* collider : colliders_) {
    if (!triggers && collider->IsTrigger()) continue;
    if (!((static_cast<std::uint32_t>(layerMask) >> collider->GetSceneObject().Layer()) & 1u)) continue;
    const float depth = collider->GetTransform().Position().z;
    // Where the ray crosses the collider's plane; a ray within the plane meets it at its origin's depth only.
    float t = 0;
    if (unit.z != 0) {
      // From z = -10 along (0, 0, 1), a collider at depth 5 is met at t = 15. A negative t lies
      // behind the origin and is dropped below.
      t = (depth - ray.origin.z) / unit.z;
    } else if (ray.origin.z != depth) {
      continue;
    }
    if (!(t >= 0) || t > distance) continue;
    const glm::vec3 at = ray.origin + unit * t;
    if (!Overlaps(point, Pose(glm::vec2(at), 0), collider->shape_, collider->body_->GetTransform())) continue;
    // Crossing a plane gives no 2D surface direction, so the normal is left zero; the fraction is
    // 0 when the distance is infinite.
    found_.push_back({collider, t, std::isfinite(distance) ? t / distance : 0.0f, glm::vec2(at), glm::vec2(0.0f)});
  }
  return WriteHits(results);
}

int Physics2DWorld::Overlap(const Shape2D& shape, const glm::vec2& position, float angle, const ContactFilter2D& filter,
                            std::span<Ref<Collider2D>> results) {
  found_.clear();
  if (!IsFinite(position)) return 0;
  Sync();
  const b2Transform pose = Pose(position, angle / kDegrees);
  glm::vec2 lo, hi;
  BoundsOf(shape, pose, lo, hi);
  Candidates(lo, hi);
  for (Collider2D* collider : candidates_) {
    if (!Passes(*collider, filter)) continue;
    if (Overlaps(shape, pose, collider->shape_, collider->body_->GetTransform())) {
      // Only the collider reaches the caller, so the hit fields are filled with zeros.
      found_.push_back({collider, 0, 0, glm::vec2(0.0f), glm::vec2(0.0f)});
    }
  }
  return WriteColliders(results);
}

int Physics2DWorld::OverlapPoint(const glm::vec2& point, const ContactFilter2D& filter,
                                 std::span<Ref<Collider2D>> results) {
  // A circle of radius 0; the tolerance in Overlaps lets a point on a collider's edge count.
  Shape2D shape;
  shape.count = 1;
  return Overlap(shape, point, 0, filter, results);
}

int Physics2DWorld::OverlapCircle(const glm::vec2& point, float radius, const ContactFilter2D& filter,
                                  std::span<Ref<Collider2D>> results) {
  CheckExtent("OverlapCircle", "radius", radius);
  Shape2D shape;
  shape.count = 1;
  shape.radius = radius;
  return Overlap(shape, point, 0, filter, results);
}

int Physics2DWorld::OverlapArea(const glm::vec2& pointA, const glm::vec2& pointB, const ContactFilter2D& filter,
                                std::span<Ref<Collider2D>> results) {
  // The corners may come in any order, and the size cannot turn negative: (3, 1) and (1, 5) give a
  // 2 by 4 box centred at (2, 3).
  const glm::vec2 lo = glm::min(pointA, pointB), hi = glm::max(pointA, pointB);
  return Overlap(Box(hi - lo), (lo + hi) * 0.5f, 0, filter, results);
}

int Physics2DWorld::OverlapBox(const glm::vec2& point, const glm::vec2& size, float angle,
                               const ContactFilter2D& filter, std::span<Ref<Collider2D>> results) {
  // A bad size throws before Overlap runs, so found_ and the caller's results are left as they
  // were.
  CheckExtent("OverlapBox", "width", size.x);
  CheckExtent("OverlapBox", "height", size.y);
  return Overlap(Box(size), point, angle, filter, results);
}

int Physics2DWorld::OverlapCapsule(const glm::vec2& point, const glm::vec2& size,
                                   CapsuleCollider2D::CapsuleDirection direction, float angle,
                                   const ContactFilter2D& filter, std::span<Ref<Collider2D>> results) {
  CheckExtent("OverlapCapsule", "width", size.x);
  CheckExtent("OverlapCapsule", "height", size.y);
  return Overlap(CapsuleCollider2D::Make(size, direction), point, angle, filter, results);
}

}  // namespace engine
