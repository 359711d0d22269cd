#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/ReportCapture.h"

namespace engine {
namespace {

// Counts the trigger contacts it receives; switches its trigger off at the first when told to, as a pickup does.
class Pickup : public Component {
 public:
  int contacts = 0;
  bool takeOnContact = false;

 protected:
  void OnTriggerContact(Collider& /*other*/) override {
    ++contacts;
    if (takeOnContact) GetComponent<SphereCollider>()->SetEnabled(false);
  }
};

// A collider whose shape cannot be made: it fails where the world takes it in.
class Unmakeable : public Collider {
 protected:
  ShapeDescription Shape(const glm::vec3& /*scale*/) const override { return {}; }
  std::unique_ptr<btCollisionShape> MakeShape(const glm::vec3& /*scale*/) override {
    throw std::runtime_error("no shape");
  }
};

// Membership as a whole: build scopes, the static trigger tree, shared shapes, steps that allocate nothing.
class PhysicsWorldTest : public ::testing::Test {
 protected:
  // A trigger sphere of radius 0.4 at (x, 0, 0).
  Pickup& MakePickup(float x) {
    SceneObject& object = engine.CreateObject("pickup");
    object.GetTransform().SetPosition({x, 0, 0});
    auto& sphere = object.AddComponent<SphereCollider>();
    sphere.SetRadius(0.4f);
    sphere.SetIsTrigger(true);
    return object.AddComponent<Pickup>();
  }
  // A sphere of radius 0.2 without gravity, moving along +x at `speed` from x.
  Rigidbody& Runner(float x, float speed) {
    SceneObject& object = engine.CreateObject("runner");
    object.GetTransform().SetPosition({x, 0, 0});
    object.AddComponent<SphereCollider>().SetRadius(0.2f);
    auto& body = object.AddComponent<Rigidbody>();
    body.SetUseGravity(false);
    body.SetVelocity({speed, 0, 0});
    return body;
  }
  int Found(const glm::vec3& at, float radius) {
    return world.OverlapSphereNonAlloc(at, radius, found, -1, QueryTriggerInteraction::Collide);
  }
  void Steps(int n) {
    for (int i = 0; i < n; ++i) engine.RunFrame(0.02);
  }

  Engine engine;
  PhysicsWorld& world = engine.GetSystem<PhysicsWorld>();
  std::array<Ref<Collider>, 8> found;
};

TEST_F(PhysicsWorldTest, ABuildScopesObjectsEnterTheWorldAtItsEndWhereTheyWereLeftAndSwitchedOffOnesNever) {
  std::vector<Pickup*> pickups;
  {
    Engine::BuildScope scope(engine);
    for (int i = 0; i < 40; ++i) pickups.push_back(&MakePickup(2.0f * static_cast<float>(i)));
    pickups[3]->GetTransform().SetPosition({6, 5, 0});
    pickups[7]->GetSceneObject().SetActive(false);
    EXPECT_EQ(world.StaticColliderCount(), 0u);
  }
  EXPECT_EQ(world.StaticColliderCount(), 39u);
  EXPECT_FALSE(pickups[7]->GetComponent<SphereCollider>()->InWorld());
  EXPECT_EQ(Found({6, 0, 0}, 0.1f), 0);
  ASSERT_EQ(Found({6, 5, 0}, 0.1f), 1);
  EXPECT_EQ(found[0].Get(), pickups[3]->GetComponent<SphereCollider>());
  EXPECT_EQ(Found({14, 0, 0}, 0.1f), 0) << "the switched-off copy";
  pickups[7]->GetSceneObject().SetActive(true);
  EXPECT_EQ(Found({14, 0, 0}, 0.1f), 1);
}

TEST_F(PhysicsWorldTest, ABuildEndThatLetsAnErrorOutTakesInTheRestOfTheBuildFirst) {
  std::vector<Pickup*> pickups;
  {
    testsupport::ReportCapture reports(testsupport::ReportCapture::kRethrow);
    EXPECT_THROW(
        {
          Engine::BuildScope scope(engine);
          for (int i = 0; i < 40; ++i) {
            pickups.push_back(&MakePickup(2.0f * static_cast<float>(i)));
            if (i == 20) engine.CreateObject("broken").AddComponent<Unmakeable>();
          }
        },
        std::runtime_error);
    ASSERT_FALSE(reports.lines.empty());
    EXPECT_EQ(reports.lines.front(), "broken (Unmakeable): no shape");
  }
  EXPECT_EQ(world.StaticColliderCount(), 40u);
  for (float x : {0.0f, 42.0f, 78.0f}) EXPECT_EQ(Found({x, 0, 0}, 0.1f), 1) << "the trigger at x = " << x;
  for (Pickup* pickup : pickups) engine.DestroyImmediate(pickup->GetSceneObject());
  EXPECT_EQ(world.StaticColliderCount(), 0u);
  EXPECT_EQ(Found({42, 0, 0}, 100.0f), 0);
}

TEST_F(PhysicsWorldTest, StaticTriggersFromBulkBuildsSingleAddsAndMovesAllReportTheirContacts) {
  // Triggers every 2 units along x, made in two build scopes, alone, moved, switched off and on again.
  std::vector<Pickup*> pickups;
  {
    Engine::BuildScope scope(engine);
    for (int i = 0; i < 40; ++i) pickups.push_back(&MakePickup(2.0f * static_cast<float>(i)));
  }
  pickups.push_back(&MakePickup(80));
  pickups.push_back(&MakePickup(82));
  pickups[5]->GetTransform().SetPosition({84, 0, 0});             // leaves the packed tree
  pickups[6]->GetComponent<SphereCollider>()->SetEnabled(false);  // its leaf is only marked
  {
    Engine::BuildScope scope(engine);
    for (int i = 43; i < 83; ++i) pickups.push_back(&MakePickup(2.0f * static_cast<float>(i)));
  }
  pickups[8]->GetComponent<SphereCollider>()->SetEnabled(false);
  pickups[9]->GetComponent<SphereCollider>()->SetEnabled(false);
  pickups[9]->GetComponent<SphereCollider>()->SetEnabled(true);
  ASSERT_EQ(world.StaticColliderCount(), 80u);
  Runner(-1, 25);
  Steps(360);  // to x = 179, past every trigger
  for (std::size_t i = 0; i < pickups.size(); ++i) {
    EXPECT_EQ(pickups[i]->contacts, i == 6 || i == 8 ? 0 : 1) << "pickup " << i;
  }
  EXPECT_EQ(Found({10, 0, 0}, 0.1f), 0) << "the moved one is gone from its old place";
  EXPECT_EQ(Found({84, 0, 0}, 0.1f), 1);
}

TEST_F(PhysicsWorldTest, CollidersOfEqualVolumeShareOneShape) {
  std::vector<SceneObject*> objects;
  for (int i = 0; i < 30; ++i) {
    objects.push_back(&engine.CreateObject("sphere"));
    objects.back()->GetTransform().SetPosition({static_cast<float>(i), 0, 0});
    objects.back()->AddComponent<SphereCollider>().SetRadius(i % 2 == 0 ? 0.5f : 0.25f);
  }
  EXPECT_EQ(world.ShapeCount(), 2u);
  objects[1]->GetTransform().SetLocalScale(glm::vec3(2.0f));  // a radius 0.5 sphere now: shared with the others
  objects[2]->GetTransform().SetLocalScale(glm::vec3(3.0f));  // radius 1.5: a shape of its own
  Steps(1);
  EXPECT_EQ(world.ShapeCount(), 3u);
  for (SceneObject* object : objects) engine.DestroyImmediate(*object);
  EXPECT_EQ(world.ShapeCount(), 0u);
}

TEST_F(PhysicsWorldTest, StepsAllocateNothingOnceWarmWhileBodiesMoveAndPickupsAreTaken) {
  for (int i = 0; i < 60; ++i) MakePickup(1.0f + static_cast<float>(i)).takeOnContact = true;
  SceneObject& wall = engine.CreateObject("wall");
  wall.GetTransform().SetPosition({0, -2, 0});
  wall.AddComponent<BoxCollider>().SetSize({200, 1, 4});
  for (int k = 0; k < 4; ++k) Runner(-static_cast<float>(k), 10).SetConstraints(RigidbodyConstraints::FreezeRotation);
  Steps(5);
  const testsupport::AllocationScope scope;
  Steps(330);  // every pickup taken on the way
  EXPECT_EQ(scope.Count(), 0u);
  EXPECT_EQ(world.StaticColliderCount(), 1u);
}

}  // namespace
}  // namespace engine
