// Racer costs: one frame of 0.02 s, one physics step, with one racer moving in it: the player's racer running, the
// player's racer flying over open ground burning fuel (and destroying its used-up cans), and a computer racer
// steering along a course. Each reports the heap allocations per step of a warm run (allocs_per_step; it must be
// 0). Every kLap steps the racer is put back at the start while the clock is paused; those steps are not counted.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdint>
#include <functional>

#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider.h"
#include "game/helpers/SingletonHelper.h"
#include "game/level/Course.h"
#include "game/level/Waypoint.h"
#include "game/racers/BotCharacter.h"
#include "game/racers/HumanCharacter.h"
#include "tests/game/racers/RacerScene.h"
#include "tests/support/AllocationCounter.h"

namespace {

constexpr int kLap = 400;  // steps between returns to the start: 8 s, about 80 m on foot

// The gameplay manager of a scene without a race camera or a level: its first-frame wiring of those is left out.
class BenchManager : public racertest::RecordingGameplayManager {
 protected:
  void OnFirstFrame() override {}
};

// The helper host, the gameplay manager and a ground strip along +z from z = -10 to `groundEnd`.
struct RacerScene {
  explicit RacerScene(float groundEnd) {
    SceneHelpers::SingletonHelper::RegisterHook();
    engine.LoadScene("bench", nullptr);
    manager = &engine.CreateObject("Gameplay").AddComponent<BenchManager>();
    racertest::AddGround(engine, -10, groundEnd);
  }

  // Fuel for `units` seconds of flight, taken as a contact takes it.
  void Give(game::Character& racer, int units) {
    for (int i = 0; i < units; ++i) {
      game::Fuel& fuel = racertest::AddPickup(engine, "Can", racer.GetTransform().Position());
      fuel.SetPickedUp();
      racer.GetComponent<game::Jetpack>()->AddFuel(fuel);
    }
  }

  engine::Engine engine;
  BenchManager* manager = nullptr;
};

// Frames of one physics step; `lap` puts the racer back at the start, outside the clock and the count.
void Steps(benchmark::State& state, RacerScene& scene, const std::function<void()>& lap) {
  lap();
  for (int i = 0; i < 10; ++i) scene.engine.RunFrame(racertest::kStep);
  std::size_t allocations = 0;
  std::int64_t steps = 0;
  int sinceLap = 0;
  for (auto _ : state) {
    if (++sinceLap == kLap) {
      state.PauseTiming();
      lap();
      sinceLap = 0;
      state.ResumeTiming();
    }
    testsupport::AllocationScope scope;
    scene.engine.RunFrame(racertest::kStep);
    allocations += scope.Count();
    ++steps;
  }
  state.counters["allocs_per_step"] = static_cast<double>(allocations) / static_cast<double>(steps);
}

void BM_PlayerRunningStep(benchmark::State& state) {
  RacerScene scene(2000);
  auto& racer = racertest::AddRacer<game::HumanCharacter>(scene.engine, "Player", {0, 0, 0});
  Steps(state, scene, [&] {
    racer.ResetState({0, 0, 0}, 0.0f);
    racer.OnGameStart();
  });
}
BENCHMARK(BM_PlayerRunningStep);

void BM_PlayerFlyingStep(benchmark::State& state) {
  // Ground only under the start: the racer flies on from z = 5, a can used up every second.
  RacerScene scene(5);
  auto& racer = racertest::AddRacer<game::HumanCharacter>(scene.engine, "Player", {0, 0, 0});
  Steps(state, scene, [&] {
    racer.ResetState({0, 0, 0}, 0.0f);
    scene.Give(racer, 12);
    racer.OnGameStart();
  });
}
BENCHMARK(BM_PlayerFlyingStep);

void BM_BotStep(benchmark::State& state) {
  // Waypoints every 10 m along the strip, each a trigger box on its own object; the steering loop waits about a
  // second between recalculations.
  RacerScene scene(2000);
  game::Course* course = nullptr;
  {
    engine::Engine::BuildScope build(scene.engine);
    engine::SceneObject& root = scene.engine.CreateObject("Course");
    for (int i = 0; i < 150; ++i) {
      engine::SceneObject& object = scene.engine.CreateObject(fmt::format("W{}", i), &root.GetTransform());
      object.GetTransform().SetPosition({0, 1, 10.0f * static_cast<float>(i + 1)});
      object.AddComponent<game::Waypoint>();
      auto& box = object.AddComponent<engine::BoxCollider>();
      box.SetIsTrigger(true);
      box.SetSize({6, 2, 1});
    }
    course = &root.AddComponent<game::Course>();
  }
  scene.manager->SetCurrentCourse(course);
  auto& bot = racertest::AddRacer<game::BotCharacter>(scene.engine, "Bot", {0, 0, 0});
  bot.skipWaypointsProbability = 0;
  Steps(state, scene, [&] {
    // The reset ends the steering loop after its current wait; a start before that would run a second one.
    bot.ResetState({0, 0, 0}, 0.0f);
    for (int i = 0; i < 60; ++i) scene.engine.RunFrame(racertest::kStep);
    bot.ResetState({0, 0, 0}, 0.0f);
    bot.OnGameStart();
  });
}
BENCHMARK(BM_BotStep);

}  // namespace
