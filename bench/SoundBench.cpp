#include <benchmark/benchmark.h>

#include "engine/audio/MusicScore.h"
#include "engine/data/AssetDatabase.h"
#include "engine/data/TypeRegistry.h"
#include "game/race/RegisterGameTypes.h"
#include "game/ui/GameSounds.h"

// The start-up cost of sound: every effect synthesized, and the shipped music score rendered into its loop.
namespace {

engine::TypeRegistry& Registry() {
  static engine::TypeRegistry registry = [] {
    engine::TypeRegistry made;
    game::RegisterGameTypes(made);
    return made;
  }();
  return registry;
}

// Everything the sound manager renders at start-up: the effects and the music.
void BM_RenderAllSounds(benchmark::State& state) {
  engine::AssetDatabase assets(JETSTACK_SOURCE_ASSETS, Registry());
  const engine::Ref<engine::MusicScore> music = assets.Load<engine::MusicScore>("sounds/music.json");
  double seconds = 0.0;
  for (auto _ : state) {
    const std::vector<engine::SoundBuffer> sounds = game::GameSounds::Render(music.Get());
    seconds = 0.0;
    for (const engine::SoundBuffer& sound : sounds) seconds += sound.Seconds();
    benchmark::DoNotOptimize(sounds.data());
  }
  state.counters["audio_s"] = seconds;
}
BENCHMARK(BM_RenderAllSounds)->Unit(benchmark::kMillisecond);

void BM_RenderEffects(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(game::GameSounds::Render(nullptr).data());
}
BENCHMARK(BM_RenderEffects)->Unit(benchmark::kMillisecond);

}  // namespace
