/*
 * Checks the transform hierarchy: how local poses combine into world poses, what reparenting
 * keeps, and which changes reach the children. The fixture builds a parent that is moved, turned
 * and scaled, with one child, so a wrong order of scale, rotation and translation gives a visibly
 * different position. Later tests add objects to the same engine and count on the fixture's two
 * being there already.
 */
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/Engine.h"
#include "engine/core/MathUtils.h"

namespace engine {
namespace {

constexpr float kEps = 1e-4f;

void ExpectNear(const glm::vec3& actual, const glm::vec3& expected) {
  EXPECT_NEAR(actual.x, expected.x, kEps);
  EXPECT_NEAR(actual.y, expected.y, kEps);
  EXPECT_NEAR(actual.z, expected.z, kEps);
}

// q and -q are the same rotation, hence the absolute value. The dot product is the cosine of half
// the angle between them, so this tolerance lets through a difference of about 1.6 degrees.
void ExpectSameRotation(const glm::quat& a, const glm::quat& b) { EXPECT_NEAR(std::abs(glm::dot(a, b)), 1.0f, kEps); }

class TransformTest : public ::testing::Test {
 protected:
  // parent at (10, 0, 0), heading 90 (its +z faces world +x), scale 2; child at local (0, 0, 1).
  void SetUp() override {
    parent.SetLocalPosition({10, 0, 0});
    parent.SetLocalRotation(HeadingToRotation(90));
    parent.SetLocalScale({2, 2, 2});
    child.SetParent(&parent, false);
    child.SetLocalPosition({0, 0, 1});
  }
  // Must stay declared before the two references, which are initialised from it in member order.
  Engine engine;
  Transform& parent = engine.CreateObject("parent").GetTransform();
  Transform& child = engine.CreateObject("child").GetTransform();
};

TEST_F(TransformTest, WorldPoseComposesDownTheChain) {
  ExpectNear(child.Position(), {12, 0, 0});  // 1 along the parent's +z (world +x), scaled by 2
  ExpectNear(child.Forward(), {1, 0, 0});
  ExpectNear(child.LossyScale(), {2, 2, 2});
  EXPECT_NEAR(RotationToHeading(child.Rotation()), 90.0f, 1e-3f);

  child.SetPosition({10, 4, 0});
  // The world offset from the parent is (0, 4, 0); the turn about y leaves it alone and the scale
  // of 2 halves it.
  ExpectNear(child.LocalPosition(), {0, 2, 0});
  child.SetRotation(HeadingToRotation(180));
  // World heading 180 less the parent's 90 leaves 90.
  EXPECT_NEAR(RotationToHeading(child.LocalRotation()), 90.0f, 1e-3f);
  ExpectNear(child.EulerAngles(), {0, 180, 0});
}

TEST_F(TransformTest, PointDirectionAndVectorConversionsRoundTrip) {
  // Scale comes first, then rotation, then translation: (0, 0, 1) becomes (0, 0, 2), then (2, 0,
  // 0), then (12, 0, 0). Vectors skip the translation, directions the scale as well.
  ExpectNear(parent.TransformPoint({0, 0, 1}), {12, 0, 0});
  ExpectNear(parent.InverseTransformPoint({12, 0, 0}), {0, 0, 1});
  ExpectNear(parent.TransformDirection({0, 0, 1}), {1, 0, 0});  // no scale on directions
  ExpectNear(parent.InverseTransformDirection({1, 0, 0}), {0, 0, 1});
  ExpectNear(parent.TransformVector({0, 0, 1}), {2, 0, 0});
  ExpectNear(parent.InverseTransformVector({2, 0, 0}), {0, 0, 1});
  const glm::vec3 p{3.5f, -2, 7};
  ExpectNear(child.InverseTransformPoint(child.TransformPoint(p)), p);
}

TEST_F(TransformTest, ReparentingKeepsWorldPoseOrLocalPose) {
  Transform& other = engine.CreateObject("other").GetTransform();
  other.SetLocalPosition({0, 5, 0});
  other.SetLocalRotation(HeadingToRotation(-90));

  const glm::vec3 world = child.Position();
  const glm::quat rotation = child.Rotation();
  child.SetParent(&other);  // keeps the world pose
  ExpectNear(child.Position(), world);
  ExpectSameRotation(child.Rotation(), rotation);
  ExpectNear(child.LossyScale(), {2, 2, 2});
  ExpectNear(child.LocalPosition(), {0, -5, -12});  // other's +z faces world -x

  child.SetParent(&parent, false);  // keeps the local pose
  ExpectNear(child.LocalPosition(), {0, -5, -12});
  // Scaled by 2, turned and moved, the kept local position lands at (-14, -10, 0) in the world.
  ExpectNear(child.Position(), parent.TransformPoint({0, -5, -12}));

  child.SetParent(nullptr);
  EXPECT_EQ(child.Parent(), nullptr);
  ExpectNear(child.Position(), parent.TransformPoint({0, -5, -12}));
}

TEST_F(TransformTest, RefusesACycleAndAParentInAnotherEngine) {
  Transform& grandchild = engine.CreateObject("grandchild", &child).GetTransform();
  EXPECT_THROW(parent.SetParent(&grandchild), InvalidOperationError);
  EXPECT_THROW(parent.SetParent(&parent), InvalidOperationError);
  EXPECT_EQ(parent.Parent(), nullptr);
  // A refused SetParent must leave the existing chain as it was.
  EXPECT_TRUE(grandchild.IsChildOf(parent));
  EXPECT_EQ(parent.Find("child/grandchild"), &grandchild);
  EXPECT_EQ(parent.Find("child/nobody"), nullptr);

  Engine other;
  Transform& stranger = other.CreateObject("stranger").GetTransform();
  EXPECT_THROW(parent.SetParent(&stranger), InvalidOperationError);
  EXPECT_THROW(engine.CreateObject("orphan", &stranger), InvalidOperationError);
  EXPECT_EQ(engine.ObjectCount(), 3u) << "a refused object is not made at all";
  EXPECT_EQ(engine.Roots().size(), 1u);
  EXPECT_EQ(stranger.ChildCount(), 0u);
}

TEST_F(TransformTest, SiblingOrder) {
  Transform& b = engine.CreateObject("b", &parent).GetTransform();
  Transform& c = engine.CreateObject("c", &parent).GetTransform();
  EXPECT_EQ(c.GetSiblingIndex(), 2u);
  c.SetAsFirstSibling();
  EXPECT_EQ(&parent.GetChild(0), &c);
  EXPECT_EQ(&parent.GetChild(1), &child);
  b.SetSiblingIndex(0);
  // The order was child, b, c; moving c first gave c, child, b, and b then takes index 0 and
  // pushes the others back.
  EXPECT_EQ(parent.Children(), (std::vector<Transform*>{&b, &c, &child}));
  child.SetSiblingIndex(99);  // clamped
  EXPECT_EQ(child.GetSiblingIndex(), 2u);
  EXPECT_THROW(parent.GetChild(3), IndexOutOfRangeError);
  // Root objects are siblings too.
  parent.SetAsLastSibling();
  EXPECT_EQ(engine.Roots().back(), &parent);
}

TEST_F(TransformTest, ReparentingUnderAnInactiveObjectDeactivates) {
  struct Probe : Component {
    int enables = 0, disables = 0;
    void OnEnable() override { ++enables; }
    void OnDisable() override { ++disables; }
  };
  Probe& probe = child.GetSceneObject().AddComponent<Probe>();
  SceneObject& off = engine.CreateObject("off");
  off.SetActive(false);
  child.SetParent(&off.GetTransform());
  EXPECT_FALSE(child.GetSceneObject().ActiveInHierarchy());
  EXPECT_EQ(probe.disables, 1);
  child.SetParent(nullptr);
  EXPECT_TRUE(child.GetSceneObject().ActiveInHierarchy());
  // The first enable came from AddComponent on an active object, the second from leaving the
  // inactive parent. The child's own active flag was not touched.
  EXPECT_EQ(probe.enables, 2);
}

TEST_F(TransformTest, ChangesMarkTheSubtree) {
  const std::uint64_t childCount = child.ChangeCount(), parentCount = parent.ChangeCount();
  parent.SetLocalPosition({0, 0, 0});
  EXPECT_EQ(child.ChangeCount(), childCount + 1);
  EXPECT_EQ(parent.ChangeCount(), parentCount + 1);
  ExpectNear(child.Position(), {2, 0, 0});
  child.SetLocalScale({3, 3, 3});
  EXPECT_EQ(parent.ChangeCount(), parentCount + 1);  // a child's change leaves its parent alone
  const std::uint64_t moves = child.HierarchyChangeCount();
  parent.SetParent(nullptr);  // already a root: nothing happens
  EXPECT_EQ(child.HierarchyChangeCount(), moves);
  SceneObject& top = engine.CreateObject("top");
  parent.SetParent(&top.GetTransform());
  EXPECT_EQ(child.HierarchyChangeCount(), moves + 1);
  // The three changes are the parent's move, the child's own scale and the parent's new parent.
  // The SetParent call that changed nothing adds none.
  EXPECT_EQ(child.ChangeCount(), childCount + 3);
}

}  // namespace
}  // namespace engine
