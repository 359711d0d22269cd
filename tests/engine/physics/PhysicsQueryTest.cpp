/*
 * Runs casts and overlap queries against a small scene and compares the hits with distances worked
 * out by hand. The fixture builds a fresh engine for each test, so moved colliders and changed
 * settings don't leak into the next one. Queries write into the fixture's fixed arrays and return
 * how many entries they filled; entries past that count may be left over from an earlier query, so
 * the count is checked before the contents. Tests that add a Rigidbody run one frame before they
 * query. Expected distances measure the travel of the cast shape's centre, not of its leading
 * surface.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/MathUtils.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "tests/support/AllocationCounter.h"

namespace engine {
namespace {

// The scene holds one solid box and one trigger in the same column above the origin, so a downward
// ray tells by its first hit whether triggers were considered.
class PhysicsQueryTest : public ::testing::Test {
 protected:
  // Ground box 20 × 1 × 20 with its top at y = 0, and a trigger sphere of radius 0.5 at (0, 1, 0).
  void SetUp() override {
    SceneObject& ground = engine.CreateObject("ground");
    // The box is 1 high and centred on its object, so a centre at y = -0.5 spans -1 to 0 and puts
    // the top at 0.
    ground.GetTransform().SetPosition({0, -0.5f, 0});
    ground.AddComponent<BoxCollider>().SetSize({20, 1, 20});
    groundBox = ground.GetComponent<BoxCollider>();
    trigger = &Sphere("trigger", {0, 1, 0}, 0.5f, true);
  }
  // Layer and position are set before the collider is added, so the collider starts out where the
  // test wants it. The returned reference belongs to the scene object; tests keep its address to
  // compare with hits.
  SphereCollider& Sphere(const std::string& name, const glm::vec3& at, float radius, bool isTrigger = false,
                         int layer = 0) {
    SceneObject& object = engine.CreateObject(name);
    object.SetLayer(layer);
    object.GetTransform().SetPosition(at);
    auto& sphere = object.AddComponent<SphereCollider>();
    sphere.SetRadius(radius);
    sphere.SetIsTrigger(isTrigger);
    return sphere;
  }

  Engine engine;
  // Must stay declared after `engine`: members are initialised in declaration order, and this
  // initialiser calls into the engine.
  PhysicsWorld& world = engine.GetSystem<PhysicsWorld>();
  BoxCollider* groundBox = nullptr;
  SphereCollider* trigger = nullptr;
  // Sixteen slots are more than the hits any test here expects, so a count is never cut short by
  // the array. The span limit has a test with a smaller array of its own.
  std::array<RaycastHit, 16> hits;
  std::array<Ref<Collider>, 16> colliders;
};

TEST_F(PhysicsQueryTest, DownwardRayIgnoringTriggersFindsTheGroundBelowThem) {
  RaycastHit hit;
  // With the trigger ignored, the ray passes through it and travels from y = 3 to the ground's top
  // at 0, a distance of 3.
  ASSERT_TRUE(world.Raycast({0, 3, 0}, {0, -1, 0}, hit, PhysicsWorld::Unlimited, -1, QueryTriggerInteraction::Ignore));
  EXPECT_EQ(hit.collider.Get(), groundBox);
  EXPECT_NEAR(hit.distance, 3.0f, 1e-4f);
  EXPECT_NEAR(hit.point.y, 0.0f, 1e-4f);
  EXPECT_NEAR(hit.normal.y, 1.0f, 1e-4f);
  // The same ray now stops at the top of the trigger, y = 1 + 0.5 = 1.5, after 1.5 units.
  ASSERT_TRUE(world.Raycast({0, 3, 0}, {0, -1, 0}, hit, PhysicsWorld::Unlimited, -1, QueryTriggerInteraction::Collide));
  EXPECT_EQ(hit.collider.Get(), trigger);
  EXPECT_NEAR(hit.distance, 1.5f, 1e-4f);
}

TEST_F(PhysicsQueryTest, AllHitsOfARayComeNearestFirstAndRespectMaxDistance) {
  // The direction has length 2, so callers needn't pass a unit vector.
  ASSERT_EQ(world.RaycastNonAlloc({0, 3, 0}, {0, -2, 0}, hits, 1000, -1, QueryTriggerInteraction::Collide), 2);
  EXPECT_EQ(hits[0].collider.Get(), trigger);
  EXPECT_EQ(hits[1].collider.Get(), groundBox);
  // A limit of 2 keeps the trigger at distance 1.5 and drops the ground at 3.
  EXPECT_EQ(world.RaycastNonAlloc({0, 3, 0}, {0, -1, 0}, hits, 2.0f, -1, QueryTriggerInteraction::Collide), 1);
  // A zero direction has nowhere to go: the query reports no hits instead of throwing.
  EXPECT_EQ(world.RaycastNonAlloc({0, 3, 0}, {0, 0, 0}, hits), 0);
}

TEST_F(PhysicsQueryTest, GlobalSettingDecidesTriggersInUseGlobalMode) {
  // Without an interaction argument the world's settings decide, and by default they let queries
  // hit triggers: trigger plus ground makes 2.
  EXPECT_EQ(world.RaycastNonAlloc({0, 3, 0}, {0, -1, 0}, hits, 1000, -1), 2);
  PhysicsSettings settings;
  settings.queriesHitTriggers = false;
  world.SetSettings(settings);
  EXPECT_EQ(world.RaycastNonAlloc({0, 3, 0}, {0, -1, 0}, hits, 1000, -1), 1);
  // An explicit mode wins over the global setting, which is still off at this point.
  EXPECT_EQ(world.RaycastNonAlloc({0, 3, 0}, {0, -1, 0}, hits, 1000, -1, QueryTriggerInteraction::Collide), 2);
}

TEST_F(PhysicsQueryTest, SphereSweepReportsTheTriggerWithDistancePointAndNormal) {
  // Contact comes when the centres are 0.25 + 0.5 = 0.75 apart, so the sphere travels from x = -5
  // to -0.75, which is 4.25. The contact point lies on the trigger's surface at x = -0.5 and the
  // normal faces back against the sweep. At y = 1 the sphere clears the ground, hence a single
  // hit.
  const int count =
      world.SphereCastNonAlloc({-5, 1, 0}, 0.25f, {1, 0, 0}, hits, 10, -1, QueryTriggerInteraction::Collide);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(hits[0].collider.Get(), trigger);
  EXPECT_NEAR(hits[0].distance, 4.25f, 1e-3f);
  EXPECT_NEAR(hits[0].point.x, -0.5f, 1e-3f);
  EXPECT_NEAR(hits[0].normal.x, -1.0f, 1e-3f);
  EXPECT_EQ(world.SphereCastNonAlloc({-5, 1, 0}, 0.25f, {1, 0, 0}, hits, 10, -1, QueryTriggerInteraction::Ignore), 0);
}

TEST_F(PhysicsQueryTest, BoxAndCapsuleSweepsStopAtTheSurface) {
  const auto report = QueryTriggerInteraction::Collide;
  // The size argument is half extents: the leading face is 0.25 ahead of the centre, so the box
  // stops after 5 - 0.5 - 0.25 = 4.25. The box and capsule distances get a wider tolerance than
  // the sphere sweep above.
  ASSERT_EQ(world.BoxCastNonAlloc({-5, 1, 0}, glm::vec3(0.25f), {1, 0, 0}, glm::quat(1, 0, 0, 0), hits, 10, -1, report),
            1);
  EXPECT_NEAR(hits[0].distance, 4.25f, 1e-2f);
  // Turned 45 degrees about y, the box leads with an edge 0.25 × √2 from its centre.
  ASSERT_EQ(world.BoxCastNonAlloc({-5, 1, 0}, glm::vec3(0.25f), {1, 0, 0}, HeadingToRotation(45), hits, 10, -1, report),
            1);
  // The edge reaches about 0.354 ahead, so the box stops after about 4.146, sooner than unturned.
  EXPECT_NEAR(hits[0].distance, 4.5f - 0.25f * std::sqrt(2.0f), 1e-2f);
  ASSERT_EQ(world.CapsuleCastNonAlloc({-5, 0.5f, 0}, {-5, 1.5f, 0}, 0.25f, {1, 0, 0}, hits, 10, -1, report), 1);
  EXPECT_NEAR(hits[0].distance, 4.25f, 1e-2f);
}

// A cast that starts in contact has no surface to approach, so its distance is exactly 0 and its
// normal is the reversed cast direction. The sweep must still go on: the second sphere is met at 6
// - 0.5 - 0.2 = 5.3.
TEST_F(PhysicsQueryTest, CastsStartingInsideReportDistanceZeroFirst) {
  SphereCollider& far = Sphere("far", {0, 1, 6}, 0.5f);
  const int count =
      world.SphereCastNonAlloc({0, 1, 0}, 0.2f, {0, 0, 1}, hits, 100, -1, QueryTriggerInteraction::Collide);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(hits[0].collider.Get(), trigger);
  EXPECT_EQ(hits[0].distance, 0.0f);
  EXPECT_EQ(hits[0].normal, glm::vec3(0, 0, -1));
  EXPECT_EQ(hits[1].collider.Get(), &far);
  EXPECT_NEAR(hits[1].distance, 5.3f, 1e-3f);
}

// `gap` is the signed distance between the two surfaces: positive leaves them apart, negative
// makes them overlap. `expected` is the number of colliders found.
struct GapCase {
  const char* name;
  float gap;
  int expected;
};

class OverlapGapTest : public PhysicsQueryTest, public ::testing::WithParamInterface<GapCase> {};

TEST_P(OverlapGapTest, OverlapsAreExactNotByBounds) {
  // A query sphere beside the trigger sphere (radius 0.5 at (0, 1, 0)) along the diagonal, where bounds meet early.
  const float radius = 0.5f;
  // With a gap of 0.05 the centres are 1.05 apart, but only about 0.606 on each axis. The bounding
  // boxes, which meet below 1 per axis, overlap although the spheres don't, so a test by bounds
  // alone would wrongly return 1.
  const glm::vec3 direction = glm::normalize(glm::vec3(1, 1, 1));
  const glm::vec3 at = glm::vec3(0, 1, 0) + direction * (0.5f + radius + GetParam().gap);
  EXPECT_EQ(world.OverlapSphereNonAlloc(at, radius, colliders, -1, QueryTriggerInteraction::Collide),
            GetParam().expected);
  // Box half extent and capsule radius are both 0.5, so one offset along x, 1.05 or 0.95, serves
  // both shapes.
  const glm::vec3 side = glm::vec3(0, 1, 0) + glm::vec3(1, 0, 0) * (0.5f + 0.5f + GetParam().gap);
  EXPECT_EQ(world.OverlapBoxNonAlloc(side, glm::vec3(0.5f), glm::quat(1, 0, 0, 0), colliders, -1,
                                     QueryTriggerInteraction::Collide),
            GetParam().expected);
  EXPECT_EQ(world.OverlapCapsuleNonAlloc(side + glm::vec3(0, 0, -1), side + glm::vec3(0, 0, 1), 0.5f, colliders, -1,
                                         QueryTriggerInteraction::Collide),
            GetParam().expected);
}

// The last argument turns each case's name into the test's suffix, so names must be unique and
// limited to characters valid in a test name.
INSTANTIATE_TEST_SUITE_P(Gaps, OverlapGapTest,
                         ::testing::Values(GapCase{"apart", 0.05f, 0}, GapCase{"overlapping", -0.05f, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsQueryTest, LayerMasksSelectLayersAndMinusFiveSkipsLayerTwo) {
  Sphere("two", {5, 1, 0}, 0.5f, false, 2);
  Sphere("seven", {5, 3, 0}, 0.5f, false, 7);
  // In two's complement, -5 has every bit set except bit 2, so it selects all layers but layer 2.
  EXPECT_EQ(world.RaycastNonAlloc({5, 10, 0}, {0, -1, 0}, hits, 100, -5), 2);  // seven and the ground
  EXPECT_EQ(world.RaycastNonAlloc({5, 10, 0}, {0, -1, 0}, hits, 100, -1), 3);
  EXPECT_EQ(world.RaycastNonAlloc({5, 10, 0}, {0, -1, 0}, hits, 100, 1 << 2), 1);
  EXPECT_EQ(hits[0].collider->GetSceneObject().Name(), "two");
  // The query sphere spans y = 0 to 4 and reaches both spheres, so only the mask brings the count
  // down to 1.
  EXPECT_EQ(world.OverlapSphereNonAlloc({5, 2, 0}, 2.0f, colliders, 1 << 7), 1);
  EXPECT_EQ(colliders[0]->GetSceneObject().Name(), "seven");
}

// All four spheres lie inside the query box, but the span has three slots, so the result is 3, the
// number written and not the number matching. The three kept are the first created, in that order.
// The box's underside at y = 0.5 keeps the ground out.
TEST_F(PhysicsQueryTest, OverlapsComeInInstanceIdOrderAndStopAtTheSpan) {
  std::array<SphereCollider*, 4> spheres{};
  for (int i = 0; i < 4; ++i) spheres[i] = &Sphere(fmt::format("s{}", i), {8, 1, 2.0f - i}, 0.4f);
  std::array<Ref<Collider>, 3> small;
  EXPECT_EQ(world.OverlapBoxNonAlloc({8, 1, 0}, {1, 0.5f, 3}, glm::quat(1, 0, 0, 0), small), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(small[i].Get(), spheres[i]);
}

TEST_F(PhysicsQueryTest, CastsSeeBodiesAndMeshes) {
  SceneObject& ramp = engine.CreateObject("ramp");
  ramp.GetTransform().SetPosition({0, 5, 20});
  // A flat triangle in the plane y = 5, lying under the cast at x = 0, z = 20. The ground box ends
  // at z = 10, so it adds no hit.
  ramp.AddComponent<MeshCollider>().SetMesh({{-1, 0, -1}, {1, 0, -1}, {0, 0, 1}}, {0, 1, 2});
  SceneObject& ball = engine.CreateObject("ball");
  ball.GetTransform().SetPosition({0, 8, 20});
  ball.AddComponent<SphereCollider>();
  ball.AddComponent<Rigidbody>().SetUseGravity(false);
  engine.RunFrame(0.02);
  const int count = world.SphereCastNonAlloc({0, 20, 20}, 0.1f, {0, -1, 0}, hits);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(hits[0].collider->GetSceneObject().Name(), "ball");
  // The ball keeps its default radius of 0.5: 20 - 8 - 0.5 - 0.1 = 11.4. The triangle has no
  // thickness: 20 - 5 - 0.1 = 14.9.
  EXPECT_NEAR(hits[0].distance, 11.4f, 1e-3f);
  EXPECT_EQ(hits[1].collider->GetSceneObject().Name(), "ramp");
  EXPECT_NEAR(hits[1].distance, 14.9f, 0.05f);
}

// The trigger has no Rigidbody, so its new place comes from the transform alone. The second query
// makes sure nothing is left at the old one.
TEST_F(PhysicsQueryTest, QueriesFollowAStaticColliderMovedThroughItsTransform) {
  trigger->GetTransform().SetPosition({6, 1, 0});
  engine.RunFrame(0.02);
  EXPECT_EQ(world.OverlapSphereNonAlloc({6, 1, 0}, 0.1f, colliders, -1, QueryTriggerInteraction::Collide), 1);
  EXPECT_EQ(world.OverlapSphereNonAlloc({0, 1, 0}, 0.1f, colliders, -1, QueryTriggerInteraction::Collide), 0);
}

TEST_F(PhysicsQueryTest, NegativeSizesAreRefusedWithTheOperationNamed) {
  try {
    world.OverlapSphereNonAlloc({0, 0, 0}, -1.0f, colliders);
    FAIL() << "no error";
  } catch (const InvalidOperationError& error) {
    // The full text is compared, so rewording the message or formatting the number differently
    // breaks this test.
    EXPECT_STREQ(error.what(), "PhysicsWorld::OverlapSphereNonAlloc(): radius -1 is not a finite value >= 0");
  }
}

TEST_F(PhysicsQueryTest, WarmQueriesAllocateNothing) {
  RaycastHit hit;
  const auto all = [&] {
    world.Raycast({0, 3, 0}, {0, -1, 0}, hit);
    world.RaycastNonAlloc({0, 3, 0}, {0, -1, 0}, hits, 100, -1, QueryTriggerInteraction::Collide);
    world.SphereCastNonAlloc({-5, 1, 0}, 0.25f, {1, 0, 0}, hits, 10, -1, QueryTriggerInteraction::Collide);
    world.BoxCastNonAlloc({-5, 1, 0}, glm::vec3(0.25f), {1, 0, 0}, glm::quat(1, 0, 0, 0), hits);
    world.CapsuleCastNonAlloc({-5, 1, 0}, {-5, 2, 0}, 0.25f, {1, 0, 0}, hits);
    world.OverlapSphereNonAlloc({0, 1, 0}, 1.0f, colliders);
    world.OverlapBoxNonAlloc({0, 1, 0}, glm::vec3(1), glm::quat(1, 0, 0, 0), colliders);
    world.OverlapCapsuleNonAlloc({0, 1, 0}, {0, 2, 0}, 1.0f, colliders);
  };
  // One uncounted round lets buffers reach their working size; the ten rounds after it must then
  // allocate nothing. Results are ignored because only the allocation count matters.
  all();
  testsupport::AllocationScope scope;
  for (int i = 0; i < 10; ++i) all();
  EXPECT_EQ(scope.Count(), 0u);
}

TEST_F(PhysicsQueryTest, OverlapsReportEveryColliderOfABody) {
  // One body of two spheres 2 apart; a query box around both finds both, one around one finds that one.
  SceneObject& pair = engine.CreateObject("pair");
  pair.GetTransform().SetPosition({5, 3, 0});
  auto& left = pair.AddComponent<SphereCollider>();
  left.SetCenter({-1, 0, 0});
  auto& right = pair.AddComponent<SphereCollider>();
  right.SetCenter({1, 0, 0});
  pair.AddComponent<Rigidbody>().SetUseGravity(false);
  engine.RunFrame(0.02);
  // The spheres sit at x = 4 and 6; half extents of (3, 1, 1) cover x = 2 to 8 and stay above the
  // ground. Both must be reported although they share one body.
  ASSERT_EQ(world.OverlapBoxNonAlloc({5, 3, 0}, {3, 1, 1}, glm::quat(1, 0, 0, 0), colliders), 2);
  EXPECT_EQ(colliders[0].Get(), &left);
  EXPECT_EQ(colliders[1].Get(), &right);
  ASSERT_EQ(world.OverlapSphereNonAlloc({6, 3, 0}, 0.2f, colliders), 1);
  EXPECT_EQ(colliders[0].Get(), &right);
  // A cast starting over both reports both at distance 0.
  ASSERT_EQ(world.BoxCastNonAlloc({5, 3, 0}, {3, 1, 1}, {0, 1, 0}, glm::quat(1, 0, 0, 0), hits, 1), 2);
  EXPECT_EQ(hits[0].distance, 0.0f);
  EXPECT_EQ(hits[1].distance, 0.0f);
}

// Layers belong to colliders here, not to the body: filtering by the body's own layer would lose
// the sphere on layer 7.
TEST_F(PhysicsQueryTest, ABodysCollidersOnTwoLayersAreKeptOrLeftOutEachOnItsOwn) {
  // One body at (5, 3, 0) with a sphere on layer 0 at x = 4 and one on layer 7 at x = 6, each on a child object.
  SceneObject& body = engine.CreateObject("body");
  body.GetTransform().SetPosition({5, 3, 0});
  const auto child = [&](const char* name, float x, int layer) -> SphereCollider& {
    SceneObject& object = engine.CreateObject(name, &body.GetTransform());
    object.SetLayer(layer);
    object.GetTransform().SetPosition({x, 3, 0});
    return object.AddComponent<SphereCollider>();
  };
  SphereCollider& left = child("left", 4, 0);
  SphereCollider& right = child("right", 6, 7);
  body.AddComponent<Rigidbody>().SetUseGravity(false);
  engine.RunFrame(0.02);

  ASSERT_EQ(world.RaycastNonAlloc({6, 10, 0}, {0, -1, 0}, hits, 100, 1 << 7), 1);
  EXPECT_EQ(hits[0].collider.Get(), &right);
  RaycastHit hit;
  // The ray crosses the left sphere and the ground, both on layer 0, so a mask of layer 7 alone
  // finds nothing, even though the left sphere's body also owns a collider on layer 7.
  EXPECT_FALSE(world.Raycast({4, 10, 0}, {0, -1, 0}, hit, PhysicsWorld::Unlimited, 1 << 7));
  ASSERT_TRUE(world.Raycast({4, 10, 0}, {0, -1, 0}, hit, PhysicsWorld::Unlimited, 1 << 0));
  EXPECT_EQ(hit.collider.Get(), &left);
  // A cast starting inside one of them still sweeps into the other.
  ASSERT_EQ(world.SphereCastNonAlloc({4, 3, 0}, 0.2f, {1, 0, 0}, hits, 10), 2);
  EXPECT_EQ(hits[0].collider.Get(), &left);
  EXPECT_EQ(hits[0].distance, 0.0f);
  EXPECT_EQ(hits[1].collider.Get(), &right);
  // From x = 4 the sphere meets the right one at 6 - 0.5 - 0.2 = 5.3, a travel of 1.3. Dropping
  // the whole body after its first hit would lose this one.
  EXPECT_NEAR(hits[1].distance, 1.3f, 1e-3f);
}

}  // namespace
}  // namespace engine
