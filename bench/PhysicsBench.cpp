// Physics costs: a step with 50 racer-like bodies on ground, and the three queries the racers use most, each with
// the heap allocations of a warm run (allocs_per_iteration; it must be 0).
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <array>

#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "tests/support/AllocationCounter.h"

namespace {

// Ground, 50 capsule racers running on it and 4 trigger pickups among them: 54 objects.
struct Scene {
  // Must stay above world, whose initialiser uses it.
  engine::Engine engine;
  engine::PhysicsWorld& world = engine.GetSystem<engine::PhysicsWorld>();
  std::vector<engine::Rigidbody*> bodies;

  Scene() {
    engine::SceneObject& ground = engine.CreateObject("ground");
    // The box is 1 thick and centred at -0.5, so its top lies at y = 0.
    ground.GetTransform().SetPosition({0, -0.5f, 0});
    ground.AddComponent<engine::BoxCollider>().SetSize({200, 1, 2000});
    for (int i = 0; i < 50; ++i) {
      engine::SceneObject& racer = engine.CreateObject(fmt::format("racer{}", i));
      // Racers stand 2 apart, from x = -50 to -50 + 2 * 49 = 48, just above the ground.
      racer.GetTransform().SetPosition({-50.0f + 2.0f * i, 0.01f, 0});
      auto& capsule = racer.AddComponent<engine::CapsuleCollider>();
      capsule.SetRadius(0.4f);
      capsule.SetHeight(1.8f);
      // Half the height of 1.8, which puts the capsule's bottom at the object's origin.
      capsule.SetCenter({0, 0.9f, 0});
      capsule.SetFriction(0);
      auto& body = racer.AddComponent<engine::Rigidbody>();
      // Without this the capsules could tip over.
      body.SetConstraints(engine::RigidbodyConstraints::FreezeRotation);
      body.SetVelocity({0, 0, 10});
      bodies.push_back(&body);
    }
    // Three triggers at x = -50, -48 and -46; with the ground and 50 racers that makes 54 objects.
    for (int i = 0; i < 3; ++i) {
      engine::SceneObject& pickup = engine.CreateObject("pickup");
      pickup.GetTransform().SetPosition({-50.0f + 2.0f * i, 1, 5});
      auto& sphere = pickup.AddComponent<engine::SphereCollider>();
      sphere.SetIsTrigger(true);
    }
    // Lets the scene settle for 10 * 0.02 = 0.2 s before anything is measured.
    for (int i = 0; i < 10; ++i) engine.RunFrame(0.02);
  }
};

template <class F>
void Run(benchmark::State& state, F&& body) {
  // One uncounted call first, so that buffers grown on first use do not show up in the average.
  body();
  std::size_t allocations = 0;
  std::int64_t runs = 0;
  for (auto _ : state) {
    testsupport::AllocationScope scope;
    body();
    allocations += scope.Count();
    ++runs;
  }
  state.counters["allocs_per_iteration"] = static_cast<double>(allocations) / static_cast<double>(runs);
}

void BM_StepWith50Racers(benchmark::State& state) {
  Scene scene;
  Run(state, [&] {
    // Restores the forward speed before each step and clears sideways drift, but keeps the
    // vertical speed that the simulation produced.
    for (engine::Rigidbody* body : scene.bodies) body->SetVelocity({0, body->Velocity().y, 10});
    scene.engine.RunFrame(0.02);
  });
}
BENCHMARK(BM_StepWith50Racers);

void BM_ClosestRay(benchmark::State& state) {
  Scene scene;
  engine::RaycastHit hit;
  Run(state, [&] {
    // At x = 1 the ray falls midway between the racers at 0 and 2, whose radius is 0.4, so it
    // meets the ground 2 below its start. The scene is not stepped here, so each iteration asks
    // the same question.
    benchmark::DoNotOptimize(
        scene.world.Raycast({1, 2, 3}, {0, -1, 0}, hit, 1000, -5, engine::QueryTriggerInteraction::Ignore));
  });
}
BENCHMARK(BM_ClosestRay);

void BM_SphereSweepAllHits(benchmark::State& state) {
  Scene scene;
  // The caller owns the result storage, so the query has room for 64 hits without a container of
  // its own to return.
  std::array<engine::RaycastHit, 64> hits;
  Run(state, [&] {
    // Sweeps from z = -5 to 15 along the first racer's column, which also holds a pickup; Collide
    // lets triggers count. The sphere's lowest point is y = 0.5, clear of the ground.
    benchmark::DoNotOptimize(scene.world.SphereCastNonAlloc({-50, 1, -5}, 0.5f, {0, 0, 1}, hits, 20, -5,
                                                            engine::QueryTriggerInteraction::Collide));
  });
}
BENCHMARK(BM_SphereSweepAllHits);

void BM_SphereOverlap(benchmark::State& state) {
  Scene scene;
  std::array<engine::Ref<engine::Collider>, 64> colliders;
  Run(state, [&] {
    // The sphere spans x = -51 to -45, the columns of the first three racers, and reaches down to
    // y = -2, so it overlaps the ground too.
    benchmark::DoNotOptimize(
        scene.world.OverlapSphereNonAlloc({-48, 1, 0}, 3.0f, colliders, -1, engine::QueryTriggerInteraction::Collide));
  });
}
BENCHMARK(BM_SphereOverlap);

}  // namespace
