#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>

#include "engine/core/Engine.h"
#include "engine/data/AssetDatabase.h"
#include "engine/data/PreferenceStore.h"
#include "game/data/Inventory.h"
#include "game/race/Autopilot.h"
#include "game/race/GameplayManager.h"
#include "game/race/HeadlessGame.h"
#include "game/race/RaceRunner.h"
#include "game/race/RegisterGameTypes.h"
#include "game/ui/MainScreen.h"
#include "game/ui/UIManager.h"
#include "tests/engine/data/DataTestTypes.h"
#include "tests/game/race/RaceAssets.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/ScratchFolder.h"

namespace {

engine::TypeRegistry& Registry() {
  static engine::TypeRegistry registry = [] {
    engine::TypeRegistry made;
    game::RegisterGameTypes(made);
    return made;
  }();
  return registry;
}

// The shipped game, or the race fixture with `bots` computer racers when bots > 0, its progress in a scratch
// preference file that is never written (no path).
struct Game {
  explicit Game(int bots = 0)
      : assets(bots > 0 ? (racetest::WriteRaceAssets(folder.Path(), bots), folder.Path())
                        : std::filesystem::path(JETSTACK_SOURCE_ASSETS),
               Registry()),
        game(assets, store, 0) {}
  testsupport::ScratchFolder folder;
  engine::PreferenceStore store{std::filesystem::path()};
  engine::AssetDatabase assets;
  game::HeadlessGame game;
};

// Whole races, autopilot on, from the start button to the next level's first frame.
void RunRaces(benchmark::State& state, int bots) {
  Game setup(bots);
  game::RaceRunner::Settings settings;
  settings.autopilot = true;
  game::RaceRunner runner(setup.game.Engine(), settings);
  double gameSeconds = 0.0;
  std::int64_t won = 0;
  for (auto _ : state) {
    const game::RaceResult result = runner.RunRace();
    gameSeconds += result.seconds;
    won += result.outcome == game::RaceOutcome::Won;
  }
  state.counters["game_s_per_wall_s"] = benchmark::Counter(gameSeconds, benchmark::Counter::kIsRate);
  state.counters["won"] = benchmark::Counter(static_cast<double>(won) / static_cast<double>(state.iterations()));
  game::Inventory::ClearAll();
}

void BM_RaceFirstLevel(benchmark::State& state) { RunRaces(state, 0); }
BENCHMARK(BM_RaceFirstLevel)->Unit(benchmark::kMillisecond);

void BM_Race32Bots(benchmark::State& state) { RunRaces(state, 32); }
BENCHMARK(BM_Race32Bots)->Unit(benchmark::kMillisecond);

// The level build alone: ResetGame on the first level, the frame that removes the old segment untimed.
void BM_ResetGame(benchmark::State& state) {
  Game setup;
  game::GameplayManager& manager = setup.game.Gameplay();
  engine::Engine& engine = setup.game.Engine();
  for (auto _ : state) {
    manager.ResetGame();
    state.PauseTiming();
    engine.RunFrame(engine.FixedDeltaTime());
    state.ResumeTiming();
  }
  game::Inventory::ClearAll();
}
BENCHMARK(BM_ResetGame)->Unit(benchmark::kMicrosecond);

// Heap allocations per frame of a running race on the first level, the autopilot steering: the frames after the
// start button's frame, up to the one before the frame that ends the race (starting and ending a race may allocate).
void BM_RaceFrameAllocations(benchmark::State& state) {
  Game setup;
  engine::Engine& engine = setup.game.Engine();
  game::GameplayManager& manager = setup.game.Gameplay();
  std::size_t allocations = 0;
  std::int64_t frames = 0;
  for (auto _ : state) {
    game::UIManager::Instance()->mainScreen->OnStartButtonClicked();
    game::Autopilot autopilot(manager);
    autopilot.Begin();
    autopilot.Step();
    engine.RunFrame(engine.FixedDeltaTime());  // the start button's frame
    std::int64_t raceFrames = 0;
    while (manager.Running() && raceFrames < 20000) {
      const testsupport::AllocationScope scope;
      autopilot.Step();
      engine.RunFrame(engine.FixedDeltaTime());
      if (!manager.Running()) break;  // the frame that ended the race
      allocations += scope.Count();
      ++raceFrames;
    }
    frames += raceFrames;
    autopilot.End();
    manager.ResetGame();
    engine.RunFrame(engine.FixedDeltaTime());
  }
  state.counters["allocs_per_frame"] =
      benchmark::Counter(frames > 0 ? static_cast<double>(allocations) / static_cast<double>(frames) : 0.0);
  state.counters["frames_per_race"] =
      benchmark::Counter(static_cast<double>(frames) / static_cast<double>(state.iterations()));
  game::Inventory::ClearAll();
}
BENCHMARK(BM_RaceFrameAllocations)->Unit(benchmark::kMillisecond);

}  // namespace
