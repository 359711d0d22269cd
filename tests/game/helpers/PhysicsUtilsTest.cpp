/*
 * Checks the non-allocating query helpers of PhysicsUtils against one real engine shared by the
 * suite. A test places colliders, runs a query and reads the returned view, which points into a
 * static buffer kept per result type. A query that fills its buffer is repeated on a longer one,
 * so run counts and buffer lengths make the growth visible. Buffers and layer masks carry over
 * from one test to the next, so some expected lengths depend on earlier tests. Two plain tests
 * cover the growth sequence and the distance order without an engine.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/SphereCollider.h"
#include "game/helpers/PhysicsUtils.h"
#include "tests/support/AllocationCounter.h"

namespace SceneHelpers {
namespace {

using engine::Collider;
using engine::RaycastHit;
using engine::Ref;

// The shared buffers and masks live for the whole program: the tests below run in file order, the first of each
// kind on a fresh buffer, and the first use of PhysicsUtils sees layers 3 and 5 kept apart.
class PhysicsUtilsTest : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite. The layer pairs must be set before MaskForLayer
  // is first called, because that call fixes the masks for the rest of the program; asking for
  // layer 0 here does it while 3 and 5 are still apart.
  static void SetUpTestSuite() {
    engine = std::make_unique<engine::Engine>();
    engine::PhysicsSettings settings;
    settings.SetLayersCollide(3, 5, false);
    settings.SetLayersCollide2D(1, 4, false);
    engine->GetSystem<engine::PhysicsWorld>().SetSettings(settings);
    PhysicsUtils::MaskForLayer(0);
  }
  static void TearDownTestSuite() { engine.reset(); }
  // The engine outlives each test, so its objects are destroyed at once; otherwise the next test's
  // queries would find colliders left over from this one.
  void TearDown() override {
    for (engine::SceneObject* object : made) engine->DestroyImmediate(*object);
    made.clear();
  }

  // n small spheres in a row along +x from x = 1, 1 apart, at y = 0.
  void Row(int n, float radius = 0.25f) {
    // Sphere i is centred at x = 1 + i, so s0 is at 1 and s99 at 100. With radius 0.25 neighbours
    // leave a gap of 0.5, so a query can end between two of them.
    for (int i = 0; i < n; ++i) {
      engine::SceneObject& object = engine->CreateObject(fmt::format("s{}", i));
      object.GetTransform().SetPosition({1.0f + i, 0, 0});
      object.AddComponent<engine::SphereCollider>().SetRadius(radius);
      made.push_back(&object);
    }
  }
  static engine::PhysicsWorld& World() { return engine->GetSystem<engine::PhysicsWorld>(); }

  static std::unique_ptr<engine::Engine> engine;
  std::vector<engine::SceneObject*> made;
};

// Made in SetUpTestSuite and dropped in TearDownTestSuite rather than during static initialisation
// and exit.
std::unique_ptr<engine::Engine> PhysicsUtilsTest::engine;

// A full buffer can't be told from a cut-off result, so exactly 64 hits in 64 places force a
// second run.
TEST_F(PhysicsUtilsTest, ExactlySixtyFourResultsRunTwiceAndLeaveTheBufferAtNinetySix) {
  Row(64);
  int runs = 0;
  const auto results = PhysicsUtils::ApplyNonAllocFunction<Ref<Collider>>([&](std::span<Ref<Collider>> buffer) {
    // Counts how often the helper calls back: 64 of 64 is full, so it grows to 96 and asks again;
    // 64 of 96 leaves room and ends the loop.
    ++runs;
    return World().OverlapBoxNonAlloc({32, 0, 0}, {40, 1, 1}, glm::quat(1, 0, 0, 0), buffer);
  });
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(results.Count(), 64);
  EXPECT_EQ(PhysicsUtils::BufferLength<Ref<Collider>>(), 96u);
  // The same query through the public helper starts on the grown buffer. 64 is below 96, so the
  // length stays as it is.
  EXPECT_EQ(PhysicsUtils::OverlapBoxNonAlloc({32, 0, 0}, {40, 1, 1}, glm::quat(1, 0, 0, 0)).Count(), 64);
  EXPECT_EQ(PhysicsUtils::BufferLength<Ref<Collider>>(), 96u);
}

TEST_F(PhysicsUtilsTest, AHundredResultsRunThreeTimes) {
  Row(100);
  int runs = 0;
  // RaycastHit has a buffer of its own, still at 64 here although the collider buffer has already
  // grown. The runs return 64 of 64, 96 of 96 and then 100 of 144, which makes three.
  const auto results = PhysicsUtils::ApplyNonAllocFunction<RaycastHit>([&](std::span<RaycastHit> buffer) {
    ++runs;
    return World().SphereCastNonAlloc({-1, 0, 0}, 0.1f, {1, 0, 0}, buffer);
  });
  EXPECT_EQ(runs, 3);
  EXPECT_EQ(results.Count(), 100);
  EXPECT_EQ(PhysicsUtils::BufferLength<RaycastHit>(), 144u);
  // Nearest first, as the engine hands them over.
  EXPECT_EQ(results[0].collider->GetSceneObject().Name(), "s0");
  EXPECT_EQ(results[99].collider->GetSceneObject().Name(), "s99");
}

TEST_F(PhysicsUtilsTest, TwoDimensionalResultsGrowTheirOwnBuffers) {
  for (int i = 0; i < 100; ++i) {
    engine::SceneObject& object = engine->CreateObject(fmt::format("c{}", i));
    object.GetTransform().SetPosition({1.0f + i, 0, 0});
    object.AddComponent<engine::CircleCollider2D>().SetRadius(0.25f);
    made.push_back(&object);
  }
  int runs = 0;
  const auto hits = PhysicsUtils::ApplyNonAllocFunction<engine::RaycastHit2D>([&](std::span<engine::RaycastHit2D>
                                                                                      buffer) {
    ++runs;
    return engine::Physics2DWorld::Current().Raycast({0, 0}, {1, 0}, PhysicsUtils::DefaultContactFilter2D(), buffer);
  });
  EXPECT_EQ(runs, 3);
  EXPECT_EQ(hits.Count(), 100);
  EXPECT_EQ(PhysicsUtils::BufferLength<engine::RaycastHit2D>(), 144u);
  // c63 at x = 64 lies inside the area, while c64 starts at 65 - 0.25 = 64.75, just past the edge
  // at 64.5. The 64 results again fill a fresh buffer and push it to 96.
  EXPECT_EQ(PhysicsUtils::OverlapAreaNonAlloc({0, -1}, {64.5f, 1}).Count(), 64);  // c0 … c63
  EXPECT_EQ(PhysicsUtils::BufferLength<Ref<engine::Collider2D>>(), 96u);
  EXPECT_EQ(PhysicsUtils::BufferLength<Ref<Collider>>(), 96u);  // the 3D kinds are untouched
  // The line ends at 2.5: c0 and c1 are crossed, and c2 begins at 2.75.
  EXPECT_EQ(PhysicsUtils::LinecastNonAlloc({0, 0}, {2.5f, 0}).Count(), 2);
  // The moving circle covers y from 1.5 to 2.5, and the row reaches only up to 0.25.
  EXPECT_EQ(PhysicsUtils::CircleCastNonAlloc({0, 2}, 0.5f, {1, 0}).Count(), 0);
  // The ray runs along z through the point (1, 0) of the 2D plane, where only c0 lies.
  EXPECT_EQ(PhysicsUtils::GetRayIntersectionNonAlloc(engine::Ray{{1, 0, -5}, {0, 0, 1}}).Count(), 1);
}

TEST_F(PhysicsUtilsTest, TwoDimensionalQueriesWithoutAFilterFollowTheGlobalTriggerSettingAndSkipLayerTwo) {
  const auto add = [&](const char* name, float x, bool trigger, int layer) {
    engine::SceneObject& object = engine->CreateObject(name);
    object.SetLayer(layer);
    object.GetTransform().SetPosition({x, 0, 0});
    object.AddComponent<engine::CircleCollider2D>().SetIsTrigger(trigger);
    made.push_back(&object);
  };
  add("solid", 2, false, 0);
  add("trigger", 4, true, 0);
  add("two", 6, false, 2);
  // Finds solid and trigger: the global setting lets triggers through, and the default mask leaves
  // out layer 2.
  EXPECT_EQ(PhysicsUtils::RaycastNonAlloc(glm::vec2(0, 0), glm::vec2(1, 0)).Count(), 2);
  // Works on a copy of the current settings, so the layer pairs set for the suite stay in force
  // when it is written back.
  engine::PhysicsSettings settings = World().Settings();
  settings.queriesHitTriggers2D = false;
  World().SetSettings(settings);
  EXPECT_EQ(PhysicsUtils::RaycastNonAlloc(glm::vec2(0, 0), glm::vec2(1, 0)).Count(), 1);
  EXPECT_FALSE(PhysicsUtils::DefaultContactFilter2D().useTriggers);
  // An explicit filter replaces the default one completely. It reports triggers although the
  // global setting is off, and it sets no layer mask, so the object on layer 2 is found too and
  // the count is 3.
  engine::ContactFilter2D everything{.useTriggers = true};
  EXPECT_EQ(PhysicsUtils::RaycastNonAlloc(glm::vec2(0, 0), glm::vec2(1, 0), PhysicsUtils::Infinity, everything).Count(),
            3);
  // The world is shared, so the trigger setting is put back for the tests that follow.
  settings.queriesHitTriggers2D = true;
  World().SetSettings(settings);
  const engine::ContactFilter2D filter = PhysicsUtils::DefaultContactFilter2D();
  EXPECT_TRUE(filter.useTriggers);
  EXPECT_TRUE(filter.useLayerMask);
  // -5 has every bit set except bit 2, which is how the default filter skips layer 2.
  EXPECT_EQ(filter.layerMask, -5);
  EXPECT_TRUE(filter.useDepth);
  EXPECT_FALSE(filter.useOutsideDepth);
  EXPECT_EQ(filter.minDepth, -PhysicsUtils::Infinity);
  EXPECT_EQ(filter.maxDepth, PhysicsUtils::Infinity);
  EXPECT_FALSE(filter.useNormalAngle);
  EXPECT_EQ(PhysicsUtils::MaskForLayer2D(1), static_cast<std::int32_t>(~(1u << 4)));
  // Layer 3 is kept from layer 5 only in the 3D matrix. The 2D matrix is separate, so here all
  // bits are set.
  EXPECT_EQ(PhysicsUtils::MaskForLayer2D(3), -1);
  EXPECT_THROW(PhysicsUtils::MaskForLayer2D(40), engine::IndexOutOfRangeError);
}

// Each length is the last one times 1.5, with an exact half rounded to the even neighbour. 729
// gives 1093.5 and becomes 1094, and 28047 gives 42070.5 and becomes 42070, where rounding halves
// up would give 42071.
TEST(PhysicsUtilsGrowthTest, LengthsFollowTheSequenceWithHalvesToEven) {
  const std::vector<int> expected{64,   96,   144,  216,  324,   486,   729,   1094, 1641,
                                  2462, 3693, 5540, 8310, 12465, 18698, 28047, 42070};
  std::vector<int> lengths{PhysicsUtils::buffersInitialSize};
  while (lengths.size() < expected.size()) lengths.push_back(PhysicsUtils::GrownLength(lengths.back()));
  EXPECT_EQ(lengths, expected);
}

TEST_F(PhysicsUtilsTest, MaskForLayerReflectsTheMatrixAtFirstUse) {
  // Bit n of a mask says whether the layer meets layer n. Separating 3 and 5 clears bit 5 in the
  // mask of 3 and bit 3 in the mask of 5.
  EXPECT_EQ(PhysicsUtils::MaskForLayer(3), static_cast<std::int32_t>(~(1u << 5)));
  EXPECT_EQ(PhysicsUtils::MaskForLayer(5), static_cast<std::int32_t>(~(1u << 3)));
  EXPECT_EQ(PhysicsUtils::MaskForLayer(0), -1);
  engine::PhysicsSettings later;
  later.SetLayersCollide(0, 1, false);
  World().SetSettings(later);
  EXPECT_EQ(PhysicsUtils::MaskForLayer(0), -1);  // taken once
  // This puts default settings in place of the suite's own, not only of the change above. A later
  // test that needs the suite's layer pairs in the world must set them again.
  World().SetSettings(engine::PhysicsSettings{});
  // Valid layers are 0 to 31, one for each bit of the mask, so 32 and -1 are the first values
  // outside on either side.
  EXPECT_THROW(PhysicsUtils::MaskForLayer(32), engine::IndexOutOfRangeError);
  EXPECT_THROW(PhysicsUtils::MaskForLayer(-1), engine::IndexOutOfRangeError);
}

// A view is a window on the shared buffer, not a copy. Overlaps write colliders and casts write
// RaycastHit, so an overlap leaves a cast's view intact, but another cast, even of a different
// shape, overwrites it.
TEST_F(PhysicsUtilsTest, CastResultsSurviveAnOverlapButNotTheNextCast) {
  Row(5);
  const auto cast = PhysicsUtils::SphereCastNonAlloc({-1, 0, 0}, 0.1f, {1, 0, 0});
  ASSERT_EQ(cast.Count(), 5);
  const auto overlap = PhysicsUtils::OverlapSphereNonAlloc({1, 0, 0}, 0.5f);
  EXPECT_EQ(overlap.Count(), 1);
  EXPECT_EQ(cast[4].collider->GetSceneObject().Name(), "s4");
  PhysicsUtils::RaycastNonAlloc({10, 0, 0}, {-1, 0, 0});
  EXPECT_EQ(cast[0].collider->GetSceneObject().Name(), "s4");  // the same buffer, rewritten nearest-first from x = 10
}

TEST_F(PhysicsUtilsTest, SortPutsTheNearestFirstAndLeavesTheRestOfTheBufferAlone) {
  Row(6);
  const auto first = PhysicsUtils::SphereCastNonAlloc({-1, 0, 0}, 0.1f, {1, 0, 0});
  ASSERT_EQ(first.Count(), 6);
  // The sphere of radius 0.1 meets s2 after 3 - 0.35 + 1 = 3.65 and would meet s3 after 4.65, so a
  // reach of 4 gives three hits. They replace the first three entries that `first` also sees.
  auto view = PhysicsUtils::SphereCastNonAlloc({-1, 0, 0}, 0.1f, {1, 0, 0}, 4.0f);  // s0, s1, s2
  ASSERT_EQ(view.Count(), 3);
  // Farthest first. s2 at the front shows that only the view's own elements are sorted: the older
  // hits on s3 to s5 lie farther away and would otherwise come before it.
  view.Sort([](const RaycastHit& a, const RaycastHit& b) { return a.distance > b.distance ? -1 : 1; });
  EXPECT_EQ(view[0].collider->GetSceneObject().Name(), "s2");
  view.Sort(PhysicsUtils::OrderByHitDistance());
  EXPECT_EQ(view[0].collider->GetSceneObject().Name(), "s0");
  // Elements past Count are those of the previous query.
  EXPECT_EQ(first[3].collider->GetSceneObject().Name(), "s3");
}

// With a plain less-than, NaN would count as equal to both 1 and 2 although 1 and 2 differ, and a
// sort needs a consistent order. Giving NaN a fixed place before the numbers avoids that.
TEST(PhysicsUtilsOrderTest, NaNDistancesOrderFirstAndEqualEachOther) {
  const auto& order = PhysicsUtils::OrderByHitDistance();
  RaycastHit nan, one, two;
  nan.distance = std::nanf("");
  one.distance = 1;
  two.distance = 2;
  EXPECT_LT(order(nan, one), 0);
  EXPECT_GT(order(one, nan), 0);
  EXPECT_EQ(order(nan, nan), 0);
  EXPECT_LT(order(one, two), 0);
  EXPECT_EQ(order(two, two), 0);
}

TEST_F(PhysicsUtilsTest, EnumerationYieldsTheResultsInOrderAndStopsAtTheEnd) {
  Row(3);
  const auto view = PhysicsUtils::SphereCastNonAlloc({-1, 0, 0}, 0.1f, {1, 0, 0});
  auto it = view.GetEnumerator();
  // The enumerator starts before the first element, so MoveNext must return true before Current
  // may be read. The same error comes back once the end has been passed, until Reset and a new
  // MoveNext.
  EXPECT_THROW(it.Current(), engine::IndexOutOfRangeError);
  std::vector<std::string> names;
  while (it.MoveNext()) names.push_back(it.Current().collider->GetSceneObject().Name());
  EXPECT_EQ(names, (std::vector<std::string>{"s0", "s1", "s2"}));
  EXPECT_FALSE(it.MoveNext());
  EXPECT_THROW(it.Current(), engine::IndexOutOfRangeError);
  it.Reset();
  ASSERT_TRUE(it.MoveNext());
  EXPECT_EQ(it.Current().collider->GetSceneObject().Name(), "s0");
  int seen = 0;
  for (const RaycastHit& hit : view) seen += hit.collider != nullptr;
  EXPECT_EQ(seen, 3);
  EXPECT_THROW(view[3], engine::IndexOutOfRangeError);
  EXPECT_THROW(view[-1], engine::IndexOutOfRangeError);
}

TEST_F(PhysicsUtilsTest, AnEmptyResultIsNoError) {
  EXPECT_EQ(PhysicsUtils::OverlapSphereNonAlloc({0, 100, 0}, 1.0f).Count(), 0);
  EXPECT_EQ(PhysicsUtils::RaycastNonAlloc(engine::Ray{{0, 100, 0}, {0, 1, 0}}).Count(), 0);
}

// The first round lets buffers and anything else made on first use settle before counting starts.
// Ten spheres stay well below 64 results, so no query grows its buffer while the scope is
// counting.
TEST_F(PhysicsUtilsTest, WarmQueriesAllocateNoResultStorage) {
  Row(10);
  const auto all = [] {
    PhysicsUtils::SphereCastNonAlloc({-1, 0, 0}, 0.1f, {1, 0, 0});
    PhysicsUtils::OverlapSphereNonAlloc({3, 0, 0}, 2.0f);
    PhysicsUtils::RaycastNonAlloc({-1, 0, 0}, {1, 0, 0});
    PhysicsUtils::BoxCastNonAlloc({-1, 0, 0}, glm::vec3(0.1f), {1, 0, 0}, glm::quat(1, 0, 0, 0));
    PhysicsUtils::CapsuleCastNonAlloc({-1, 0, 0}, {-1, 0.2f, 0}, 0.1f, {1, 0, 0});
    PhysicsUtils::OverlapBoxNonAlloc({3, 0, 0}, glm::vec3(2), glm::quat(1, 0, 0, 0));
    PhysicsUtils::OverlapCapsuleNonAlloc({3, 0, 0}, {4, 0, 0}, 1.0f);
  };
  all();
  testsupport::AllocationScope scope;
  for (int i = 0; i < 10; ++i) all();
  EXPECT_EQ(scope.Count(), 0u);
}

TEST_F(PhysicsUtilsTest, ABadTriggerModeIsRefused) {
  // Here -1 is the layer mask and 3 the trigger mode; in the next call -5 is the mask and -1 the
  // mode. Values on both sides of the valid 0 to 2 are tried.
  EXPECT_THROW(PhysicsUtils::OverlapSphereNonAlloc({0, 0, 0}, 1.0f, -1, 3), engine::InvalidOperationError);
  try {
    PhysicsUtils::SphereCastNonAlloc({0, 0, 0}, 1.0f, {1, 0, 0}, 10, -5, -1);
    FAIL() << "no error";
  } catch (const engine::InvalidOperationError& error) {
    // The message names the helper that was called, the value passed and the accepted values, so
    // the exact text is part of what is checked.
    EXPECT_STREQ(error.what(),
                 "PhysicsUtils::SphereCastNonAlloc(): queryTriggerInteraction -1 is not 0 (global), 1 (ignore) or 2 "
                 "(report)");
  }
}

}  // namespace
}  // namespace SceneHelpers
