/*
 * Drives a Jetpack and its Fuel pickups inside a running Engine and checks that the stack of cans
 * matches the seconds of fuel in the tank. A pickup is first marked with SetPickedUp, then handed
 * to AddFuel, which adds one unit of time and parents the can to the stack; ConsumeFuel burns
 * seconds and drops cans that are used up. The length of a unit is read from the GameplayManager
 * at each change, so tests alter it there. Destruction is only requested during these calls and
 * takes effect in the next frame, which decides when a test may still touch a can. The last test
 * loads both components from JSON.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/anim/ParticleEmitter.h"
#include "engine/anim/RegisterAnimTypes.h"
#include "engine/anim/TweenComponent.h"
#include "engine/core/Engine.h"
#include "engine/core/Errors.h"
#include "engine/core/MathUtils.h"
#include "engine/data/AssetDatabase.h"
#include "engine/data/Instantiate.h"
#include "engine/data/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RegisterPhysicsTypes.h"
#include "engine/physics/SphereCollider.h"
#include "game/racers/Fuel.h"
#include "game/racers/Jetpack.h"
#include "game/racers/RegisterRacerTypes.h"
#include "tests/engine/data/DataTestTypes.h"
#include "tests/game/racers/RacerScene.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/ScratchFolder.h"

namespace game {
namespace {

using engine::SceneObject;
using racertest::Fill;

// A racer's jetpack with its stack on a child "Back", cans 0.5 apart along y and turned 90 degrees about y.
class JetpackTest : public testing::Test {
 protected:
  JetpackTest() {
    back.GetTransform().SetLocalPosition({0, 1, -0.5f});
    jetpack.fuelRoot = back;
    jetpack.fuelRootOffset = {0, 0.2f, 0};
    jetpack.fuelIncrementalOffset = {0, 0.5f, 0};
    jetpack.fuelRootRotation = engine::HeadingToRotation(90);
  }

  // A new pickup taken as a racer's contact takes it.
  Fuel& Take() {
    // Cans are named by their order, Can0, Can1 and so on, so a failure message tells which one it
    // was. The pickup is recorded before AddFuel, so it stays in the list even when AddFuel
    // throws.
    Fuel& fuel = racertest::AddPickup(engine, "Can" + std::to_string(taken.size()), {0, 0, 10});
    taken.push_back(&fuel);
    fuel.SetPickedUp();
    jetpack.AddFuel(fuel);
    return fuel;
  }

  // The gauge as it must be after every change of the tank, with a unit of `unit` seconds.
  void ExpectGauge(float unit) {
    // The expected stack is worked out from the tank alone: with a unit of 1 s, a tank of 2.98 s
    // needs ceil(2.98) = 3 cans. An empty tank needs none.
    const float tank = jetpack.FuelDuration();
    ASSERT_GE(tank, 0.0f);
    const std::size_t cans = tank > 0 ? static_cast<std::size_t>(std::ceil(tank / unit)) : 0;
    const auto& stack = jetpack.FuelCans();
    ASSERT_EQ(stack.size(), cans) << "tank " << tank;
    for (std::size_t i = 0; i < cans; ++i) {
      ASSERT_NE(stack[i], nullptr);
      const Fuel& can = *stack[i];
      EXPECT_FALSE(can.GetSceneObject().IsDestroyRequested()) << "can " << i;
      EXPECT_EQ(can.GetTransform().Parent(), &back.GetTransform()) << "can " << i;
      EXPECT_EQ(can.GetTransform().LocalPosition(), jetpack.fuelRootOffset + jetpack.fuelIncrementalOffset * float(i));
      // A quaternion and its negation are the same rotation, so the absolute value of the dot
      // product is compared with 1.
      EXPECT_NEAR(std::abs(glm::dot(can.GetTransform().LocalRotation(), jetpack.fuelRootRotation)), 1.0f, 1e-6f);
      // Cans below the top are full and the top one holds the rest: 1.25 s at a unit of 1 s gives
      // 2 cans, filled 1 and 1.25 - 1 = 0.25. A whole number of units leaves the top can at 1, not
      // 0.
      const float fill = i + 1 < cans ? 1.0f : tank / unit - static_cast<float>(cans - 1);
      EXPECT_FLOAT_EQ(Fill(can), fill) << "can " << i << " of " << cans;
    }
    // Every can that has left the stack is on its way out.
    for (Fuel* fuel : taken) {
      // Reads cans through plain pointers after they left the stack. That works only while no
      // frame has run since, because the frame removes the objects.
      if (std::find(stack.begin(), stack.end(), fuel) == stack.end()) {
        EXPECT_TRUE(fuel->GetSceneObject().IsDestroyRequested()) << fuel->Name();
      }
    }
  }

  // The order of these members matters: they are initialised from top to bottom, and each
  // reference is made from the engine or from an object above it.
  engine::Engine engine;
  GameplayManager& manager = racertest::AddManager(engine);
  SceneObject& racer = engine.CreateObject("Racer");
  SceneObject& back = engine.CreateObject("Back", &racer.GetTransform());
  Jetpack& jetpack = racer.AddComponent<Jetpack>();
  std::vector<Fuel*> taken;
};

// One change of the tank, in units, and the stack it leaves: cans and the top can's fill.
struct GaugeStep {
  enum Op { Add, Consume } op;
  float units;  // what Consume burns
  float tank;   // units left
  std::size_t cans;
  float topFill;
};

// The parameter is the length of a fuel unit in seconds.
class FuelGaugeTest : public JetpackTest, public testing::WithParamInterface<float> {};

TEST_P(FuelGaugeTest, TheStackFollowsTheTankAfterEveryChange) {
  const float unit = GetParam();
  manager.fuelUnitDuration = unit;
  // The rows build on each other, since the tank is not reset between them. Amounts are in units:
  // at a unit of 0.5 s, burning 1.73 units takes 0.865 s from 1.49 s and leaves 0.625 s, which is
  // 1.25 units.
  const GaugeStep steps[] = {
      {GaugeStep::Add, 0, 1, 1, 1},  // an empty tank and a pickup: one full can
      {GaugeStep::Consume, 0.5f, 0.5f, 1, 0.5f},
      {GaugeStep::Add, 0, 1.5f, 2, 0.5f},   // the new top can shows what the old one had left
      {GaugeStep::Consume, 0.5f, 1, 1, 1},  // exactly one unit: one full can
      {GaugeStep::Add, 0, 2, 2, 1},         // exactly two units: two full cans
      {GaugeStep::Consume, 0.02f, 1.98f, 2, 0.98f},
      {GaugeStep::Add, 0, 2.98f, 3, 0.98f},
      {GaugeStep::Consume, 1.73f, 1.25f, 2, 0.25f},
      {GaugeStep::Consume, 5, 0, 0, 0},  // more than the tank: empty, every can gone
      {GaugeStep::Consume, 1, 0, 0, 0},  // an empty tank stays at 0
      {GaugeStep::Add, 0, 1, 1, 1},
  };
  for (const GaugeStep& step : steps) {
    SCOPED_TRACE(testing::Message() << (step.op == GaugeStep::Add ? "add" : "consume ") << step.units << " -> "
                                    << step.tank);
    if (step.op == GaugeStep::Add) {
      Take();
    } else {
      jetpack.ConsumeFuel(step.units * unit);
    }
    EXPECT_NEAR(jetpack.FuelDuration(), step.tank * unit, 1e-5f * unit);
    // Stops here on a wrong size, as back() below must not be called on an empty stack.
    ASSERT_EQ(jetpack.FuelCans().size(), step.cans);
    if (step.cans > 0) {
      EXPECT_NEAR(Fill(*jetpack.FuelCans().back()), step.topFill, 1e-4f);
    }
    ExpectGauge(unit);
  }
}

// These are powers of two, so scaling by them is exact in float and the rows that land on a whole
// number of units do so for each length.
INSTANTIATE_TEST_SUITE_P(Units, FuelGaugeTest, testing::Values(1.0f, 0.5f, 2.0f, 0.25f));

TEST_F(JetpackTest, FewerCansThanUnitsShowTheTopCanFull) {
  // Three cans of 1 s, then the unit halves: the tank of 2.5 s would need five cans. The tank stays right; the cans
  // carried all stand for whole units.
  for (int i = 0; i < 3; ++i) Take();
  jetpack.ConsumeFuel(0.5f);
  manager.fuelUnitDuration = 0.5f;
  // Burning nothing still refreshes the gauge, which is how the new unit reaches the cans: the top
  // one goes from half full to full.
  jetpack.ConsumeFuel(0.0f);
  EXPECT_EQ(jetpack.FuelDuration(), 2.5f);
  ASSERT_EQ(jetpack.FuelCans().size(), 3u);
  for (const auto& can : jetpack.FuelCans()) EXPECT_EQ(Fill(*can), 1.0f);
  // Burning down to what the cans can show brings the gauge back in line.
  jetpack.ConsumeFuel(1.25f);
  // 2.5 - 1.25 = 1.25 s is 2.5 units of 0.5 s, so three cans are right again and the top one is
  // half full.
  ASSERT_EQ(jetpack.FuelCans().size(), 3u);
  EXPECT_FLOAT_EQ(Fill(*jetpack.FuelCans().back()), 0.5f);
}

TEST_F(JetpackTest, APickedUpPickupLeavesTheCourseAndJoinsTheStackAtItsWorldSize) {
  // The pickup has world scale 2 and the racer 0.5, so under the racer the can needs a local scale
  // of 4 to keep its size.
  Fuel& fuel = racertest::AddPickup(engine, "Can", {3, 0, 10});
  fuel.GetTransform().SetLocalScale(glm::vec3(2));
  racer.GetTransform().SetLocalScale(glm::vec3(0.5f));
  SceneObject& child = engine.CreateObject("Handle", &fuel.GetTransform());
  auto& childCollider = child.AddComponent<engine::SphereCollider>();
  SceneObject& hidden = engine.CreateObject("Hidden", &fuel.GetTransform());
  // Inactive before the pickup is taken, so its collider must survive while those of the can and
  // its active child go.
  hidden.SetActive(false);
  auto& hiddenCollider = hidden.AddComponent<engine::SphereCollider>();
  auto* own = fuel.GetComponent<engine::SphereCollider>();
  engine::Ref<SceneObject> glow = fuel.particles;
  engine.RunFrame(0.02);
  // Makes the later check mean something: a collider that never entered the world would pass it
  // too.
  ASSERT_TRUE(own->InWorld());

  fuel.SetPickedUp();
  EXPECT_TRUE(fuel.PickedUp());
  EXPECT_TRUE(glow->IsDestroyRequested());
  // Out of the physics world at once, gone at the end of the frame.
  EXPECT_FALSE(own->InWorld());
  EXPECT_FALSE(childCollider.InWorld());
  EXPECT_FALSE(fuel.GetSceneObject().IsDestroyRequested());

  jetpack.AddFuel(fuel);
  EXPECT_EQ(fuel.GetTransform().Parent(), &back.GetTransform());
  EXPECT_NEAR(fuel.GetTransform().LossyScale().x, 2.0f, 1e-5f);
  EXPECT_EQ(jetpack.FuelDuration(), 1.0f);

  // The components still exist here, so references can be taken now. After the frame they compare
  // equal to null if their target is gone, which a plain pointer could not tell.
  engine::Ref<engine::Collider> ownRef(own), childRef(&childCollider), hiddenRef(&hiddenCollider);
  engine.RunFrame(0.02);
  EXPECT_EQ(glow, nullptr);
  EXPECT_EQ(ownRef, nullptr);
  EXPECT_EQ(childRef, nullptr);
  EXPECT_NE(hiddenRef, nullptr) << "only colliders of active objects are removed";
  EXPECT_EQ(fuel.GetTransform().Parent(), &back.GetTransform());
}

TEST_F(JetpackTest, APickedUpPickupStopsItsIdleTweens) {
  Fuel& fuel = racertest::AddPickup(engine, "Can", {3, 0, 10});
  auto& spin = fuel.GetSceneObject().AddComponent<engine::TweenComponent>();
  SceneObject& model = engine.CreateObject("Model", &fuel.GetTransform());
  // One tween sits on the pickup itself and one on a child, so both levels have to be stopped.
  auto& bob = model.AddComponent<engine::TweenComponent>();
  bob.motion = engine::TweenComponent::Motion::Bob;
  engine.RunFrame(0.02);
  engine::Ref<engine::TweenComponent> spinRef(&spin), bobRef(&bob);
  fuel.SetPickedUp();
  EXPECT_FALSE(spin.Enabled());
  EXPECT_FALSE(bob.Enabled()) << "stopped at once";
  const glm::vec3 modelAt = model.GetTransform().LocalPosition();
  engine.RunFrame(0.02);
  EXPECT_EQ(spinRef, nullptr);
  EXPECT_EQ(bobRef, nullptr);
  EXPECT_EQ(model.GetTransform().LocalPosition(), modelAt) << "left where it stood";
}

TEST_F(JetpackTest, TheEngineSwitchesEveryFlameInOrder) {
  std::vector<engine::ParticleEmitter*> flames;
  for (const char* name : {"Left", "Right"}) {
    auto& emitter = engine.CreateObject(name, &racer.GetTransform()).AddComponent<engine::ParticleEmitter>();
    // Keeps the flames from starting by themselves, so that playing can only come from
    // SetEngineOn.
    emitter.SetPlayOnStart(false);
    flames.push_back(&emitter);
  }
  jetpack.SetEngineOn(true);  // no flames yet: nothing happens
  // The empty entry sits in the middle: it must be skipped without keeping the flame after it from
  // switching.
  jetpack.particles = {flames[0], nullptr, flames[1]};
  jetpack.SetEngineOn(true);
  EXPECT_TRUE(flames[0]->IsPlaying());
  EXPECT_TRUE(flames[1]->IsPlaying());
  jetpack.SetEngineOn(false);
  EXPECT_FALSE(flames[0]->IsPlaying());
  EXPECT_FALSE(flames[1]->IsPlaying());
}

TEST_F(JetpackTest, AUnitThatIsNotAPositiveDurationIsRefusedAndLeavesTheStackAlone) {
  // NaN is false in every ordered comparison, so a plain test for unit <= 0 would let it through;
  // infinity is positive and needs its own refusal.
  const float cases[] = {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()};
  // Taken while the unit is still valid, so there is one can and 1 s in the tank to compare
  // against.
  Take();
  for (float unit : cases) {
    SCOPED_TRACE(unit);
    manager.fuelUnitDuration = unit;
    Fuel& fuel = racertest::AddPickup(engine, "Spare", {0, 0, 0});
    fuel.SetPickedUp();
    try {
      jetpack.AddFuel(fuel);
      ADD_FAILURE() << "no error";
    } catch (const engine::InvalidOperationError& error) {
      EXPECT_EQ(error.what(),
                fmt::format("Jetpack::AddFuel(): Racer (Jetpack): fuelUnitDuration {} is not a duration > 0", unit));
    }
    // The refusal comes before the can is attached, so the pickup has no parent and the stack
    // keeps its single can.
    EXPECT_EQ(fuel.GetTransform().Parent(), nullptr);
    EXPECT_EQ(jetpack.FuelCans().size(), 1u);
    // Burning stores the tank, then fails on the gauge.
    const float before = jetpack.FuelDuration();
    EXPECT_THROW(jetpack.ConsumeFuel(0.125f), engine::InvalidOperationError);
    // The tank goes down although the call throws: over the four cases it runs 1, 0.875, 0.75,
    // 0.625, 0.5. These values are exact in float, so plain equality holds.
    EXPECT_EQ(jetpack.FuelDuration(), before - 0.125f);
  }
}

TEST_F(JetpackTest, WithoutAManagerOnlyEmptyingWorks) {
  Take();
  // The fixture's manager reference is dangling from here on and must not be used.
  engine.DestroyImmediate(manager.GetSceneObject());
  try {
    Take();
    ADD_FAILURE() << "no error";
  } catch (const engine::InvalidOperationError& error) {
    EXPECT_STREQ(error.what(), "Jetpack::AddFuel(): Racer (Jetpack): no GameplayManager is registered");
  }
  // An empty tank means no cans whatever the unit is, so this succeeds with no manager to give
  // one.
  jetpack.ConsumeFuel(jetpack.FuelDuration());  // what every reset does
  EXPECT_EQ(jetpack.FuelDuration(), 0.0f);
  EXPECT_TRUE(jetpack.FuelCans().empty());
}

TEST_F(JetpackTest, ChangingTheTankAllocatesNothing) {
  // One round to grow the lists, then the same round with pickups made beforehand. The frame that removes the
  // used-up cans is the engine's business and runs outside the count.
  const auto make = [&] {
    std::vector<Fuel*> pickups;
    for (int i = 0; i < 3; ++i) pickups.push_back(&racertest::AddPickup(engine, "Can", {0, 0, float(i)}));
    engine.RunFrame(0.02);
    return pickups;
  };
  const auto round = [&](std::vector<Fuel*>& pickups) {
    testsupport::AllocationScope allocations;
    for (Fuel* fuel : pickups) {
      fuel->SetPickedUp();
      jetpack.AddFuel(*fuel);
    }
    // 200 steps of 0.02 s burn 4 s, more than the 3 s just added, so the count also covers
    // emptying the tank and burning on at zero. Each round thus ends as it began.
    for (int i = 0; i < 200; ++i) jetpack.ConsumeFuel(0.02f);
    // Read before the frame runs, so the removal of the cans is not counted.
    const std::size_t count = allocations.Count();
    engine.RunFrame(0.02);
    return count;
  };
  std::vector<Fuel*> first = make();
  // The count of this round is dropped, as growing the lists may allocate.
  round(first);
  std::vector<Fuel*> second = make();
  EXPECT_EQ(round(second), 0u);
  EXPECT_EQ(jetpack.FuelDuration(), 0.0f);
}

TEST(JetpackDataTest, DesignerDataFillsTheJetpackAndThePickup) {
  engine::TypeRegistry registry;
  engine::RegisterDataTypes(registry);
  engine::RegisterPhysicsTypes(registry);
  engine::RegisterAnimTypes(registry);
  RegisterRacerTypes(registry);
  testsupport::ScratchFolder assets;
  // References go by "id", not by name, and may point to children listed further down. Adding
  // "component" picks that component of the object instead of the object itself.
  assets.Write("racer.json", R"({"type": "Template", "root": {"name": "Racer",
      "components": [{"type": "Jetpack", "particles": [{"ref": "flames", "component": "ParticleEmitter"}],
          "fuelRoot": {"ref": "back"}, "fuelRootOffset": [0, 0.1, 0], "fuelIncrementalOffset": [0, 0.4, 0],
          "fuelRootRotation": [0, 90, 0]}],
      "children": [{"name": "Back", "id": "back"},
                   {"name": "Flames", "id": "flames", "components": [{"type": "ParticleEmitter"}]}]}})");
  assets.Write("fuel.json", R"({"type": "Template", "root": {"name": "Fuel",
      "components": [{"type": "Fuel", "particles": {"ref": "glow"}, "remainingFuel": {"ref": "fill"}},
                     {"type": "SphereCollider", "isTrigger": true}],
      "children": [{"name": "Glow", "id": "glow"}, {"name": "Fill", "id": "fill"}]}})");
  engine::AssetDatabase database(assets.Path(), registry);
  engine::Engine engine;
  SceneObject& racer = engine::Instantiate(database.Load<engine::Template>("racer.json"));
  SceneObject& can = engine::Instantiate(database.Load<engine::Template>("fuel.json"));

  const Jetpack& jetpack = *racer.GetComponent<Jetpack>();
  ASSERT_EQ(jetpack.particles.size(), 1u);
  EXPECT_EQ(jetpack.particles[0],
            racer.GetTransform().Find("Flames")->GetSceneObject().GetComponent<engine::ParticleEmitter>());
  EXPECT_EQ(jetpack.fuelRoot, &racer.GetTransform().Find("Back")->GetSceneObject());
  EXPECT_EQ(jetpack.fuelRootOffset, glm::vec3(0, 0.1f, 0));
  EXPECT_EQ(jetpack.fuelIncrementalOffset, glm::vec3(0, 0.4f, 0));
  // The three numbers in the data are angles in degrees, the middle one about y, so the rotation
  // is compared as a heading.
  EXPECT_NEAR(engine::RotationToHeading(jetpack.fuelRootRotation), 90.0f, 1e-4f);
  EXPECT_EQ(jetpack.FuelDuration(), 0.0f);
  const Fuel& fuel = *can.GetComponent<Fuel>();
  EXPECT_EQ(fuel.particles, &can.GetTransform().Find("Glow")->GetSceneObject());
  EXPECT_EQ(fuel.remainingFuel, &can.GetTransform().Find("Fill")->GetSceneObject());
  EXPECT_FALSE(fuel.PickedUp());
}

}  // namespace
}  // namespace game
