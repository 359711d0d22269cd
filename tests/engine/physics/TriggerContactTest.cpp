#include <gtest/gtest.h>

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

// Logs "<own object> <- <other object>" for each trigger contact it receives.
class ContactLog : public Component {
 public:
  explicit ContactLog(std::vector<std::string>& log) : log_(log) {}
  std::function<void(Collider&)> react;

 protected:
  void OnTriggerContact(Collider& other) override {
    log_.push_back(GetSceneObject().Name() + " <- " + other.GetSceneObject().Name());
    if (react) react(other);
  }

 private:
  std::vector<std::string>& log_;
};

using Log = std::vector<std::string>;

class TriggerContactTest : public ::testing::Test {
 protected:
  // A trigger sphere of radius 0.5 at x.
  SphereCollider& Pickup(const std::string& name, float x, int layer = 0) {
    SceneObject& object = engine.CreateObject(name);
    object.SetLayer(layer);
    object.GetTransform().SetPosition({x, 0, 0});
    auto& sphere = object.AddComponent<SphereCollider>();
    sphere.SetIsTrigger(true);
    object.AddComponent<ContactLog>(log);
    return sphere;
  }
  // A body of radius 0.5 moving along +x at 5 units/s without gravity.
  Rigidbody& Mover(float x, int layer = 0) {
    SceneObject& object = engine.CreateObject("mover");
    object.SetLayer(layer);
    object.GetTransform().SetPosition({x, 0, 0});
    object.AddComponent<SphereCollider>();
    object.AddComponent<ContactLog>(log);
    auto& body = object.AddComponent<Rigidbody>();
    body.SetUseGravity(false);
    body.SetVelocity({5, 0, 0});
    return body;
  }
  void Steps(int n) {
    for (int i = 0; i < n; ++i) engine.RunFrame(0.02);
  }

  Log log;
  Engine engine;
  PhysicsWorld& world = engine.GetSystem<PhysicsWorld>();
};

TEST_F(TriggerContactTest, PassingThroughATriggerReportsOnceToBothObjects) {
  Pickup("pickup", 3);
  Mover(0);
  Steps(100);  // through it and 7 units beyond
  EXPECT_EQ(log, (Log{"pickup <- mover", "mover <- pickup"}));
}

TEST_F(TriggerContactTest, NearMissByBoundsIsNoContact) {
  // The bounds of the sphere (a box) overlap the moving sphere's on the diagonal; the spheres never meet.
  SceneObject& corner = engine.CreateObject("corner");
  corner.GetTransform().SetPosition({3, 0.8f, 0});
  corner.AddComponent<SphereCollider>().SetIsTrigger(true);
  corner.AddComponent<ContactLog>(log);
  corner.GetTransform().SetPosition({3, 0.8f, 0.8f});
  Mover(0);
  Steps(100);
  EXPECT_TRUE(log.empty());
}

TEST_F(TriggerContactTest, LeavingAndComingBackIsASecondContact) {
  Pickup("pickup", 1);
  Rigidbody& mover = Mover(0);
  Steps(5);
  mover.SetVelocity({0, 0, 0});
  mover.GetTransform().SetPosition({-5, 0, 0});
  Steps(1);
  mover.GetTransform().SetPosition({1, 0, 0});
  Steps(1);
  EXPECT_EQ(log.size(), 4u);
}

TEST_F(TriggerContactTest, RebuildingABodyInContactIsNoNewContact) {
  Pickup("pickup", 1);
  Rigidbody& mover = Mover(0);
  mover.SetVelocity({0, 0, 0});
  mover.GetTransform().SetPosition({1, 0, 0});
  Steps(1);
  ASSERT_EQ(log.size(), 2u);
  mover.SetMass(3);
  mover.GetSceneObject().GetComponent<SphereCollider>()->SetRadius(0.6f);
  Steps(3);
  EXPECT_EQ(log.size(), 2u);
}

TEST_F(TriggerContactTest, NothingForDisabledCollidersOrInactiveObjects) {
  Pickup("off", 2).SetEnabled(false);
  Pickup("inactive", 4).GetSceneObject().SetActive(false);
  Mover(0);
  Steps(100);
  EXPECT_TRUE(log.empty());
}

TEST_F(TriggerContactTest, ADisabledReceiverGetsNothingButTheOtherSideDoes) {
  Pickup("pickup", 3).GetSceneObject().GetComponent<ContactLog>()->SetEnabled(false);
  Mover(0);
  Steps(100);
  EXPECT_EQ(log, (Log{"mover <- pickup"}));
}

TEST_F(TriggerContactTest, TheLayerMatrixKeepsLayersApart) {
  PhysicsSettings settings;
  settings.SetLayersCollide(3, 4, false);
  world.SetSettings(settings);
  Pickup("apart", 3, 4);
  Pickup("together", 6, 5);
  Mover(0, 3);
  Steps(100);
  EXPECT_EQ(log, (Log{"together <- mover", "mover <- together"}));
}

TEST_F(TriggerContactTest, SwitchingOffInTheCallbackStopsLaterPairsOfTheSameStep) {
  // Two movers reach the pickup in the same step; the first to be told takes it.
  SphereCollider& pickup = Pickup("pickup", 3);
  pickup.GetSceneObject().GetComponent<ContactLog>()->react = [&pickup](Collider&) { pickup.SetEnabled(false); };
  Mover(0);
  Rigidbody& second = Mover(0);
  second.GetTransform().SetPosition({0, 0.3f, 0});
  Steps(100);
  EXPECT_EQ(log.size(), 2u);
  EXPECT_EQ(log, (Log{"pickup <- mover", "mover <- pickup"}));
}

TEST_F(TriggerContactTest, DestroyingTheOtherColliderInTheCallbackIsSafe) {
  SphereCollider& a = Pickup("a", 3);
  SphereCollider& b = Pickup("b", 3);
  b.GetSceneObject().GetTransform().SetPosition({3, 0.2f, 0});
  Rigidbody& mover = Mover(0);
  auto* moverLog = mover.GetSceneObject().GetComponent<ContactLog>();
  Ref<SphereCollider> refA(a), refB(b);
  moverLog->react = [&](Collider& other) {
    // Whichever pickup is told first takes the other with it, object and all.
    SphereCollider* victim = &other == refA.Get() ? refB.Get() : refA.Get();
    if (victim) engine.DestroyImmediate(victim->GetSceneObject());
  };
  Steps(100);
  EXPECT_EQ(log.size(), 2u);  // the mover and the surviving pickup, about each other
  EXPECT_TRUE(refA == nullptr || refB == nullptr);
}

TEST_F(TriggerContactTest, ABodyTriggerMeetingAStaticSolidReports) {
  SceneObject& wall = engine.CreateObject("wall");
  wall.GetTransform().SetPosition({3, 0, 0});
  wall.AddComponent<BoxCollider>();
  wall.AddComponent<ContactLog>(log);
  SceneObject& probe = engine.CreateObject("probe");
  probe.AddComponent<SphereCollider>().SetIsTrigger(true);
  probe.AddComponent<ContactLog>(log);
  auto& body = probe.AddComponent<Rigidbody>();
  body.SetUseGravity(false);
  body.SetVelocity({5, 0, 0});
  Steps(50);
  EXPECT_EQ(log, (Log{"probe <- wall", "wall <- probe"}));  // the trigger first
  EXPECT_GT(body.Position().x, 4.0f);                       // passed through
}

TEST_F(TriggerContactTest, EachColliderOfABodyEntersOnce) {
  // A wide trigger box; the body's two spheres, side by side, come into it in the same step and stay.
  SceneObject& zone = engine.CreateObject("zone");
  zone.GetTransform().SetPosition({3.5f, 0, 0});
  auto& box = zone.AddComponent<BoxCollider>();
  box.SetSize({2, 2, 6});
  box.SetIsTrigger(true);
  zone.AddComponent<ContactLog>(log);
  Rigidbody& mover = Mover(0);
  auto& second = mover.GetSceneObject().AddComponent<SphereCollider>();
  second.SetCenter({0, 0, 1.5f});
  Steps(20);  // 2 units along, inside from 1.5 on
  EXPECT_EQ(log, (Log{"zone <- mover", "mover <- zone", "zone <- mover", "mover <- zone"}));
}

TEST_F(TriggerContactTest, ReshapingOrRescalingAStaticTriggerInContactIsNoNewContact) {
  SphereCollider& pickup = Pickup("pickup", 1);
  Rigidbody& mover = Mover(0);
  mover.SetVelocity({0, 0, 0});
  mover.GetTransform().SetPosition({1, 0, 0});
  Steps(1);
  ASSERT_EQ(log.size(), 2u);
  pickup.SetRadius(0.6f);
  Steps(1);
  pickup.GetTransform().SetLocalScale(glm::vec3(1.2f));
  Steps(1);
  pickup.SetCenter({0.1f, 0, 0});
  Steps(2);
  EXPECT_EQ(log.size(), 2u);
  // Moved away by its new shape, and back: a new contact.
  pickup.SetCenter({5, 0, 0});
  Steps(1);
  pickup.SetCenter({0, 0, 0});
  Steps(1);
  EXPECT_EQ(log.size(), 4u);
}

}  // namespace
}  // namespace engine
