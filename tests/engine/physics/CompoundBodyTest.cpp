/*
 * Builds small scenes in which one rigid body owns colliders on its own object and on child
 * objects, then checks who owns which collider, where the centre of mass lies, and what rays and
 * trigger contacts see. The fixture's helpers create the objects, advance the engine in fixed
 * frames and probe the scene from above. Ownership is read straight after a component is added or
 * a body disabled, whereas objects moved or reparented by hand are read only after a step. Trigger
 * contacts go into one log shared by the scene, which is compared as a whole, so order and repeats
 * count as well.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"

namespace engine {
namespace {

using Log = std::vector<std::string>;

// Logs "<own object> <- <other object>" for each trigger contact it receives.
class ContactLog : public Component {
 public:
  explicit ContactLog(Log& log) : log_(log) {}

 protected:
  void OnTriggerContact(Collider& other) override {
    log_.push_back(GetSceneObject().Name() + " <- " + other.GetSceneObject().Name());
  }

 private:
  // Held by reference, so the log has to outlive the component.
  Log& log_;
};

class CompoundBodyTest : public ::testing::Test {
 protected:
  // The position is local: under a parent it is an offset from that parent, and only for a root
  // object is it the place in the world.
  SceneObject& Object(const std::string& name, const glm::vec3& position, SceneObject* parent = nullptr) {
    SceneObject& object = engine.CreateObject(name, parent ? &parent->GetTransform() : nullptr);
    object.GetTransform().SetLocalPosition(position);
    return object;
  }
  SphereCollider& Pickup(const std::string& name, const glm::vec3& position) {
    SceneObject& object = Object(name, position);
    auto& sphere = object.AddComponent<SphereCollider>();
    sphere.SetIsTrigger(true);
    object.AddComponent<ContactLog>(log);
    return sphere;
  }
  // The first collider a downward ray from high above (x, z) meets, or nullptr.
  Collider* Below(float x, float z) {
    RaycastHit hit;
    return world.Raycast({x, 50, z}, {0, -1, 0}, hit) ? hit.collider.Get() : nullptr;
  }
  void Steps(int n) {
    // Fifty frames make one second, so a body at 5 units per second moves 0.1 per frame and 5
    // units in fifty.
    for (int i = 0; i < n; ++i) engine.RunFrame(0.02);
  }

  // Declared before the engine so that it is destroyed after it; the ContactLog components in the
  // engine's objects refer to it.
  Log log;
  Engine engine;
  // Taken from the engine, so it has to be declared after it.
  PhysicsWorld& world = engine.GetSystem<PhysicsWorld>();
};

TEST_F(CompoundBodyTest, TwoCollidersOnOneMovedObjectBothFollowIt) {
  SceneObject& wall = Object("wall", {0, 0, 0});
  auto& left = wall.AddComponent<BoxCollider>();
  left.SetCenter({-2, 0, 0});
  auto& right = wall.AddComponent<BoxCollider>();
  right.SetCenter({2, 0, 0});
  // One frame runs at the old place first, so the move is made to colliders that have already been
  // through a step. The rays at z = 0 at the end then show that nothing stayed behind.
  Steps(1);
  wall.GetTransform().SetPosition({0, 0, 10});
  Steps(1);
  EXPECT_EQ(Below(-2, 10), &left);
  EXPECT_EQ(Below(2, 10), &right);
  EXPECT_EQ(Below(-2, 0), nullptr);
  EXPECT_EQ(Below(2, 0), nullptr);
}

TEST_F(CompoundBodyTest, ABodyWithItsCapsuleOnAChildPicksUpATriggerAndDoesNotDriftAgainstItsOwnChild) {
  // A racer: the body on the root with a small sphere of its own, the capsule on a child, overlapping the sphere.
  SceneObject& racer = Object("racer", {0, 0, 0});
  racer.AddComponent<SphereCollider>().SetCenter({0, 0.5f, 0});
  SceneObject& hull = Object("hull", {0, 0.4f, 0}, &racer);
  auto& capsule = hull.AddComponent<CapsuleCollider>();
  capsule.SetRadius(0.4f);
  capsule.SetHeight(1.8f);
  // Seen from the root the centre lies at 0.4 + 0.5 = 0.9. With a height of 1.8 the capsule
  // reaches from y = 0 to 1.8, which the bounds below confirm.
  capsule.SetCenter({0, 0.5f, 0});
  hull.AddComponent<ContactLog>(log);
  // The body comes last, so it has to gather colliders that already exist, on its own object and
  // on the child.
  auto& body = racer.AddComponent<Rigidbody>();
  body.SetUseGravity(false);
  body.SetConstraints(RigidbodyConstraints::FreezeRotation);
  Pickup("can", {0, 1.5f, 4});

  EXPECT_EQ(body.Colliders().size(), 2u);
  EXPECT_EQ(capsule.AttachedRigidbody(), &body);
  EXPECT_EQ(world.StaticColliderCount(), 1u);  // the can alone
  // The centre of mass: the mean of the sphere's centre (0, 0.5, 0) and the capsule's (0, 0.9, 0).
  EXPECT_NEAR(body.CenterOfMass().y, 0.7f, 1e-5f);
  EXPECT_NEAR(capsule.Bounds().Min().y, 0.0f, 1e-4f);
  EXPECT_NEAR(capsule.Bounds().Max().y, 1.8f, 1e-4f);

  body.SetVelocity({0, 0, 5});
  Steps(50);  // 5 units along z, through the can at z = 4
  // The overlap lasts many steps at 0.1 units each, yet each side logs a single entry, the
  // trigger's side first. The racer's own sphere does not appear, so only the capsule reached the
  // can.
  EXPECT_EQ(log, (Log{"can <- hull", "hull <- can"}));
  const glm::vec3 p = body.Position();
  // If the sphere and the capsule it overlaps pushed each other apart, the body would leave x = 0
  // or y = 0, or lose speed.
  EXPECT_NEAR(p.x, 0.0f, 1e-5f);
  EXPECT_NEAR(p.y, 0.0f, 1e-5f);
  EXPECT_NEAR(p.z, 5.0f, 1e-3f);
  EXPECT_NEAR(body.Velocity().z, 5.0f, 1e-4f);
  EXPECT_NEAR(hull.GetTransform().Position().z, 5.0f, 1e-3f) << "the child moves with its body";
  EXPECT_NEAR(capsule.Bounds().center.z, 5.0f, 1e-3f);
}

TEST_F(CompoundBodyTest, AColliderBelowANestedBodyBelongsToTheNearestBody) {
  SceneObject& outer = Object("outer", {0, 0, 0});
  auto& outerBody = outer.AddComponent<Rigidbody>();
  SceneObject& arm = Object("arm", {3, 0, 0}, &outer);
  auto& armBox = arm.AddComponent<BoxCollider>();
  SceneObject& hand = Object("hand", {3, 0, 0}, &arm);
  auto& handBox = hand.AddComponent<BoxCollider>();
  SceneObject& finger = Object("finger", {0, 0, 3}, &hand);
  auto& fingerBox = finger.AddComponent<BoxCollider>();
  // The vectors are compared in order: a parent's collider comes before those of its children.
  EXPECT_EQ(outerBody.Colliders(), (std::vector<Collider*>{&armBox, &handBox, &fingerBox}));

  // The new body takes over its own box and everything below it at once, without a step, and
  // leaves the outer body only the arm.
  auto& handBody = hand.AddComponent<Rigidbody>();
  EXPECT_EQ(outerBody.Colliders(), std::vector<Collider*>{&armBox});
  EXPECT_EQ(handBody.Colliders(), (std::vector<Collider*>{&handBox, &fingerBox}));
  EXPECT_EQ(fingerBox.AttachedRigidbody(), &handBody);

  // A disabled body no longer counts as the nearest one, so its colliders go back to the next
  // enabled body above. Once that is disabled too, all three become static.
  handBody.SetEnabled(false);
  EXPECT_EQ(outerBody.Colliders(), (std::vector<Collider*>{&armBox, &handBox, &fingerBox}));
  outerBody.SetEnabled(false);
  EXPECT_EQ(world.BodyCount(), 0u);
  EXPECT_EQ(world.StaticColliderCount(), 3u);
  EXPECT_EQ(fingerBox.AttachedRigidbody(), nullptr);
}

TEST_F(CompoundBodyTest, MovingCollidersIntoOrOutOfABodyTakesEffectAtTheNextStep) {
  SceneObject& cart = Object("cart", {0, 0, 0});
  auto& body = cart.AddComponent<Rigidbody>();
  body.SetUseGravity(false);
  cart.AddComponent<BoxCollider>();
  // A crate with a lid on top: two colliders in one subtree.
  SceneObject& crate = Object("crate", {0, 0, 5});
  auto& crateBox = crate.AddComponent<BoxCollider>();
  SceneObject& lid = Object("lid", {0, 1, 0}, &crate);
  auto& lidBox = lid.AddComponent<BoxCollider>();
  EXPECT_EQ(crateBox.AttachedRigidbody(), nullptr);

  crate.GetTransform().SetParent(&cart.GetTransform());
  Steps(1);
  EXPECT_EQ(crateBox.AttachedRigidbody(), &body);
  EXPECT_EQ(lidBox.AttachedRigidbody(), &body);
  EXPECT_EQ(body.Colliders().size(), 3u);
  // 10 steps of 0.02 at speed 5 carry the cart, and the crate with it, to x = 1.
  body.SetVelocity({5, 0, 0});
  Steps(10);
  EXPECT_EQ(Below(1, 5), &lidBox) << "they ride along";
  EXPECT_NEAR(crate.GetTransform().Position().x, 1.0f, 1e-3f);

  crate.GetTransform().SetParent(nullptr);
  Steps(1);
  EXPECT_EQ(crateBox.AttachedRigidbody(), nullptr);
  EXPECT_EQ(lidBox.AttachedRigidbody(), nullptr);
  // Leaving the body must not take the colliders out of the world; they stay in it without a body.
  EXPECT_TRUE(crateBox.InWorld());
  EXPECT_TRUE(lidBox.InWorld());
  EXPECT_EQ(body.Colliders().size(), 1u);
  Steps(10);
  // The cart has gone on for 11 more steps, to about x = 2.1, while the crate stays near x = 1,
  // where this ray still finds its lid.
  EXPECT_EQ(Below(1.1f, 5), &lidBox) << "left behind, static";
}

TEST_F(CompoundBodyTest, AChildColliderMovedWithinItsBodyTakesItsNewPlaceAndTheCentreOfMassFollows) {
  SceneObject& root = Object("root", {0, 0, 0});
  auto& body = root.AddComponent<Rigidbody>();
  body.SetUseGravity(false);
  SceneObject& a = Object("a", {-1, 0, 0}, &root);
  auto& boxA = a.AddComponent<BoxCollider>();
  SceneObject& b = Object("b", {1, 0, 0}, &root);
  auto& boxB = b.AddComponent<BoxCollider>();
  EXPECT_NEAR(body.CenterOfMass().x, 0.0f, 1e-6f);

  b.GetTransform().SetLocalPosition({5, 0, 0});
  Steps(1);
  // The mean of the two box centres, (-1 + 5) / 2 = 2.
  EXPECT_NEAR(body.CenterOfMass().x, 2.0f, 1e-5f);
  EXPECT_NEAR(body.Position().x, 0.0f, 1e-5f) << "the pivot stays";
  EXPECT_EQ(Below(5, 0), &boxB);
  EXPECT_EQ(Below(1, 0), nullptr);
  EXPECT_EQ(Below(-1, 0), &boxA);
  EXPECT_EQ(body.Colliders().size(), 2u);
}

TEST_F(CompoundBodyTest, ABodyOfASolidAndATriggerRestsOnItsSolidAndItsTriggerTouchesWithoutPushing) {
  // One unit thick and centred at y = -0.5, so its top is at y = 0.
  SceneObject& ground = Object("ground", {0, -0.5f, 0});
  ground.AddComponent<BoxCollider>().SetSize({100, 1, 100});
  SceneObject& wall = Object("wall", {3, 2, 0});
  wall.AddComponent<BoxCollider>().SetSize({1, 1, 1});
  wall.AddComponent<ContactLog>(log);
  SceneObject& robot = Object("robot", {0, 0.5f, 0});
  // Without friction the robot keeps its speed of 4 along the ground, which the final x position
  // relies on.
  robot.AddComponent<SphereCollider>().SetFriction(0.0f);
  // In the world the sensor sits at 0.5 + 1.5 = 2, level with the wall, while the solid sphere
  // passes below the wall's underside at 1.5.
  SceneObject& sensor = Object("sensor", {0, 1.5f, 0}, &robot);
  auto& trigger = sensor.AddComponent<BoxCollider>();
  trigger.SetIsTrigger(true);
  sensor.AddComponent<ContactLog>(log);
  auto& body = robot.AddComponent<Rigidbody>();
  body.SetConstraints(RigidbodyConstraints::FreezeRotation);
  ASSERT_EQ(body.Colliders().size(), 2u);
  // Counting the trigger, whose centre is 1.5 above the pivot, would raise this point.
  EXPECT_EQ(body.CenterOfMass(), glm::vec3(0.0f)) << "triggers carry no mass";

  Steps(30);
  EXPECT_NEAR(body.Position().y, 0.5f, 0.02f);
  body.SetVelocity({4, 0, 0});
  Steps(50);  // the sensor sweeps through the wall above the ground
  EXPECT_EQ(log, (Log{"sensor <- wall", "wall <- sensor"}));
  EXPECT_NEAR(body.Position().x, 4.0f, 0.01f) << "the wall held nothing back";
  EXPECT_NEAR(body.Position().y, 0.5f, 0.02f);
  RaycastHit hit;
  // The same ray is cast twice on all layers (mask -1). With Collide it stops at the sensor on
  // top; with Ignore it passes through to the sphere below.
  ASSERT_TRUE(world.Raycast({body.Position().x, 10, 0}, {0, -1, 0}, hit, PhysicsWorld::Unlimited, -1,
                            QueryTriggerInteraction::Collide));
  EXPECT_EQ(hit.collider.Get(), &trigger);
  ASSERT_TRUE(world.Raycast({body.Position().x, 10, 0}, {0, -1, 0}, hit, PhysicsWorld::Unlimited, -1,
                            QueryTriggerInteraction::Ignore));
  EXPECT_EQ(hit.collider.Get(), robot.GetComponent<SphereCollider>());
}

}  // namespace
}  // namespace engine
