/*
 * Fixes what the 2D physics queries return for boxes, circles and capsules: rays, lines, shape
 * casts, overlaps and 3D rays. Each test places its colliders and queries them at once without
 * running a frame, so the world has to pick up every change by itself. Results land in arrays
 * owned by the fixture, and the returned count says how many leading entries belong to the call.
 * Joining the names of those entries into one string checks membership and order together.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/CapsuleCollider2D.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/Physics2DWorld.h"
#include "engine/physics/PhysicsWorld.h"
#include "tests/support/AllocationCounter.h"

namespace engine {
namespace {

class Physics2DQueryTest : public ::testing::Test {
 protected:
  // Shapes keep their default size unless the test changes it; the expected distances rely on a
  // box of 1 by 1 and a circle of radius 0.5.
  template <class T>
  T& Make(const std::string& name, const glm::vec3& at, int layer = 0) {
    SceneObject& object = engine.CreateObject(name);
    object.SetLayer(layer);
    object.GetTransform().SetPosition(at);
    return object.AddComponent<T>();
  }
  // The count has to come from the latest query into hits, since only that many leading entries
  // are read.
  std::string Names(int count) const {
    std::string names;
    for (int i = 0; i < count; ++i) names += (i ? "," : "") + hits[i].collider->GetSceneObject().Name();
    return names;
  }
  std::string ColliderNames(int count) const {
    std::string names;
    for (int i = 0; i < count; ++i) names += (i ? "," : "") + colliders[i]->GetSceneObject().Name();
    return names;
  }

  Engine engine;
  Physics2DWorld& world = engine.GetSystem<Physics2DWorld>();
  // Triggers are let in and nothing else is narrowed, so layer, depth and normal do not matter.
  ContactFilter2D all{.useTriggers = true};
  std::array<RaycastHit2D, 16> hits;
  std::array<Ref<Collider2D>, 16> colliders;
};

TEST_F(Physics2DQueryTest, RayHitsEveryShapeExactlyNearestFirst) {
  // Created in another order than their distance, so a result in creation order would fail.
  Make<BoxCollider2D>("box", {5, 0, 0});                          // faces x = 4.5
  Make<CircleCollider2D>("circle", {2, 0, 0});                    // faces x = 1.5
  Make<CapsuleCollider2D>("capsule", {8, 0, 0}).SetSize({1, 3});  // faces x = 7.5
  const int count = world.Raycast({0, 0}, {1, 0}, all, hits);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(Names(count), "circle,box,capsule");
  EXPECT_NEAR(hits[0].distance, 1.5f, 1e-5f);
  EXPECT_NEAR(hits[1].distance, 4.5f, 1e-5f);
  EXPECT_NEAR(hits[2].distance, 7.5f, 1e-5f);
  EXPECT_NEAR(hits[1].normal.x, -1.0f, 1e-5f);
  // A limit of 3 keeps the circle at 1.5 and drops the box at 4.5. The line below ends in the
  // middle of the box, short of the capsule at 7.5.
  EXPECT_EQ(world.Raycast({0, 0}, {1, 0}, all, hits, 3.0f), 1);
  EXPECT_EQ(world.Linecast({0, 0}, {5, 0}, all, hits), 2);
}

TEST_F(Physics2DQueryTest, CapsuleRoundEndsAreRound) {
  Make<CapsuleCollider2D>("capsule", {0, 0, 0}).SetSize({1, 3});  // end circles of radius 0.5 at y = ±1
  // Past the corner of its bounding box but outside the end circle.
  EXPECT_EQ(world.Raycast({-0.45f, 2}, {0, -1}, all, hits, 0.4f), 0);
  // Measured from the end circle's centre (0, 1), this point is about 0.64 away, outside the
  // radius of 0.5 though inside the bounding box. The next one is about 0.42 away and so inside.
  EXPECT_EQ(world.OverlapPoint({0.45f, 1.45f}, all, colliders), 0);
  EXPECT_EQ(world.OverlapPoint({0.3f, 1.3f}, all, colliders), 1);
}

TEST_F(Physics2DQueryTest, ShapeCastsReportDistanceAndStartOverlaps) {
  Make<BoxCollider2D>("wall", {5, 0, 0});
  Make<CircleCollider2D>("here", {0, 0, 0});
  int count = world.CircleCast({0, 0}, 0.5f, {1, 0}, all, hits);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(Names(count), "here,wall");
  // A shape that already overlaps at the start reports exactly zero, hence no tolerance.
  EXPECT_EQ(hits[0].distance, 0.0f);
  // The wall's face is at 4.5 and the circle's front runs 0.5 ahead of its centre, so the centre
  // travels 4.
  EXPECT_NEAR(hits[1].distance, 4.0f, 0.02f);
  // The box's underside is at y = 2.5, well above both colliders, whose tops are at 0.5.
  count = world.BoxCast({0, 3}, {1, 1}, 0, {1, 0}, all, hits, 10);
  ASSERT_EQ(count, 0);
  count = world.CapsuleCast({0, 2}, {0.5f, 4}, CapsuleCollider2D::CapsuleDirection::Vertical, 0, {1, 0}, all, hits);
  // It reaches down to y = 0: it starts in the circle and meets the wall with its lower end.
  ASSERT_EQ(count, 2);
  EXPECT_EQ(Names(count), "here,wall");
  // The capsule is 0.5 wide, so its centre stops 0.25 short of the face at 4.5.
  EXPECT_NEAR(hits[1].distance, 4.25f, 0.02f);
}

struct OverlapCase {
  const char* name;
  // Distance between the two surfaces; a negative value means they overlap by that much.
  float gap;
  int expected;
};

class Overlap2DGapTest : public Physics2DQueryTest, public ::testing::WithParamInterface<OverlapCase> {};

TEST_P(Overlap2DGapTest, OverlapsAreExact) {
  Make<CircleCollider2D>("circle", {0, 0, 0});
  const float gap = GetParam().gap;
  const glm::vec2 diagonal = glm::normalize(glm::vec2(1, 1));
  // Both radii are 0.5, so centres 1 + gap apart leave exactly the gap. On the diagonal the
  // bounding boxes overlap even in the "apart" case, so a test of bounds alone would wrongly
  // report a hit.
  EXPECT_EQ(world.OverlapCircle(diagonal * (1.0f + gap), 0.5f, all, colliders), GetParam().expected);
  EXPECT_EQ(world.OverlapBox({1.0f + gap, 0}, {1, 1}, 0, all, colliders), GetParam().expected);
  EXPECT_EQ(world.OverlapArea({0.5f + gap, -2}, {3, 2}, all, colliders), GetParam().expected);
  EXPECT_EQ(
      world.OverlapCapsule({1.0f + gap, 0}, {1, 3}, CapsuleCollider2D::CapsuleDirection::Vertical, 0, all, colliders),
      GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Gaps, Overlap2DGapTest,
                         ::testing::Values(OverlapCase{"apart", 0.05f, 0}, OverlapCase{"overlapping", -0.05f, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Physics2DQueryTest, TheFilterSelectsLayersDepthsTriggersAndNormals) {
  Make<CircleCollider2D>("two", {0, 0, 0}, 2);
  Make<CircleCollider2D>("deep", {0, 3, 10});
  Make<CircleCollider2D>("trigger", {0, 6, 0}).SetIsTrigger(true);
  Make<BoxCollider2D>("right", {3, 9, 0});
  ContactFilter2D filter{.useTriggers = true};
  // The query runs first, as the argument, and fills colliders before ColliderNames reads them.
  EXPECT_EQ(ColliderNames(world.OverlapArea({-5, -5}, {5, 10}, filter, colliders)), "two,deep,trigger,right");
  // -5 has every bit set but bit 2, so only layer 2 drops out. The filter is changed in place, and
  // this mask stays in force for the depth checks that follow.
  filter.SetLayerMask(-5);
  EXPECT_EQ(ColliderNames(world.OverlapArea({-5, -5}, {5, 10}, filter, colliders)), "deep,trigger,right");
  filter.SetDepth(-1, 1);
  EXPECT_EQ(ColliderNames(world.OverlapArea({-5, -5}, {5, 10}, filter, colliders)), "trigger,right");
  // Turns the depth range around: only what lies outside -1..1 passes, which leaves the collider
  // at z = 10.
  filter.useOutsideDepth = true;
  EXPECT_EQ(ColliderNames(world.OverlapArea({-5, -5}, {5, 10}, filter, colliders)), "deep");
  ContactFilter2D noTriggers;
  EXPECT_EQ(ColliderNames(world.OverlapArea({-5, -5}, {5, 10}, noTriggers, colliders)), "two,deep,right");
  // The box's left face has normal angle 180; its bottom 270.
  ContactFilter2D facingLeft{.useTriggers = true};
  facingLeft.SetNormalAngle(170, 190);
  // This ray runs to the right into the left face and passes the filter; the next one runs upward
  // into the bottom face and is turned away.
  EXPECT_EQ(world.Raycast({0, 9}, {1, 0}, facingLeft, hits), 1);
  EXPECT_EQ(world.Raycast({3, 7}, {0, 1}, facingLeft, hits), 0);
}

TEST_F(Physics2DQueryTest, A3DRayMeetsColliderPlanesAtTheirDepth) {
  Make<CircleCollider2D>("near", {0, 0, 2});
  Make<CircleCollider2D>("far", {0, 0, 8});
  Make<CircleCollider2D>("beside", {5, 0, 5});
  Make<CircleCollider2D>("layer2", {0, 0, 5}, 2);
  // Without a mask argument the collider on layer 2 is left out; the last call, with a mask of -1,
  // finds it as the third.
  const int count = world.GetRayIntersection(Ray{{0, 0, -1}, {0, 0, 1}}, hits);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(Names(count), "near,far");
  EXPECT_FLOAT_EQ(hits[0].distance, 3.0f);
  EXPECT_FLOAT_EQ(hits[1].distance, 9.0f);
  // From z = -1 a length of 5 ends at z = 4: past "near" at distance 3, short of "layer2" at 6.
  EXPECT_EQ(world.GetRayIntersection(Ray{{0, 0, -1}, {0, 0, 1}}, hits, 5.0f, -1), 1);
  EXPECT_EQ(world.GetRayIntersection(Ray{{0, 0, -1}, {0, 0, 1}}, hits, 100, -1), 3);
}

TEST_F(Physics2DQueryTest, MovedTurnedAndSwitchedOffCollidersAreSeenAsTheyAreNow) {
  auto& box = Make<BoxCollider2D>("box", {0, 0, 0});
  box.SetSize({4, 0.5f});
  // The box reaches 2 to either side in x but only 0.25 in y. After the quarter turn the two swap,
  // so the same point falls outside.
  EXPECT_EQ(world.OverlapPoint({1.8f, 0}, all, colliders), 1);
  box.GetTransform().SetEulerAngles({0, 0, 90});
  EXPECT_EQ(world.OverlapPoint({1.8f, 0}, all, colliders), 0);
  EXPECT_EQ(world.OverlapPoint({0, 1.8f}, all, colliders), 1);
  box.GetTransform().SetPosition({10, 0, 0});
  EXPECT_EQ(world.OverlapPoint({10, 1.8f}, all, colliders), 1);
  box.SetEnabled(false);
  EXPECT_EQ(world.OverlapPoint({10, 1.8f}, all, colliders), 0);
}

TEST_F(Physics2DQueryTest, TheGlobalTriggerSettingComesFromThePhysicsSettings) {
  EXPECT_TRUE(world.QueriesHitTriggers());
  PhysicsSettings settings;
  settings.queriesHitTriggers2D = false;
  // The settings are handed to the 3D world, and the 2D world has to answer from them.
  engine.GetSystem<PhysicsWorld>().SetSettings(settings);
  EXPECT_FALSE(world.QueriesHitTriggers());
}

TEST_F(Physics2DQueryTest, WarmQueriesAllocateNothing) {
  Make<BoxCollider2D>("box", {5, 0, 0});
  Make<CircleCollider2D>("circle", {2, 0, 0});
  const auto run = [&] {
    world.Raycast({0, 0}, {1, 0}, all, hits);
    world.CircleCast({0, 0}, 0.5f, {1, 0}, all, hits);
    world.OverlapBox({3, 0}, {4, 4}, 30, all, colliders);
    world.GetRayIntersection(Ray{{2, 0, -1}, {0, 0, 1}}, hits);
  };
  // A first round outside the counted scope lets buffers grow to the size they need; only the
  // repeats have to get by without allocating.
  run();
  testsupport::AllocationScope scope;
  for (int i = 0; i < 10; ++i) run();
  EXPECT_EQ(scope.Count(), 0u);
}

TEST_F(Physics2DQueryTest, RaysMeetFlatAndSlightlyLongColliders) {
  // A box flat in y is a line; a capsule a hair longer than wide is all but a circle.
  Make<BoxCollider2D>("line", {5, 0, 0}).SetSize({0, 4});
  Make<CapsuleCollider2D>("capsule", {5, 10, 0}).SetSize({1, 1.001f});
  // With no width and a height of 4 the box covers y = -2 to 2 at x = 5, so 0.5 hits and 2.5
  // misses.
  EXPECT_EQ(world.Raycast({0, 0.5f}, {1, 0}, all, hits), 1);
  EXPECT_EQ(world.Raycast({0, 2.5f}, {1, 0}, all, hits), 0);
  // The capsule's straight part is only 0.001 long. It still has to stop a ray through its middle
  // at 5 - 0.5 = 4.5 and let rays pass that run 0.8 above and below.
  ASSERT_EQ(world.Raycast({0, 10}, {1, 0}, all, hits), 1);
  EXPECT_NEAR(hits[0].distance, 4.5f, 1e-4f);
  EXPECT_EQ(world.Raycast({0, 10.8f}, {1, 0}, all, hits), 0);
  EXPECT_EQ(world.Raycast({0, 9.2f}, {1, 0}, all, hits), 0);
}

}  // namespace
}  // namespace engine
