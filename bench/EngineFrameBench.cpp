// The engine's own cost per frame: 1,000 scene objects with one idle component each, and the heap allocations
// of a steady-state frame (reported as the allocs_per_frame counter; it must be 0). Idle components override
// their steps with empty ones; Inert ones override nothing, which the engine learns and stops calling.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "engine/core/Engine.h"
#include "tests/support/AllocationCounter.h"

namespace {

struct Idle : engine::Component {
  void OnFrame() override {}
  void OnPhysicsStep() override {}
};

struct Inert : engine::Component {};

template <class C>
void BM_Frame(benchmark::State& state) {
  const auto objects = static_cast<int>(state.range(0));
  engine::Engine engine;
  for (int i = 0; i < objects; ++i) engine.CreateObject(fmt::format("object{}", i)).AddComponent<C>();
  for (int i = 0; i < 10; ++i) engine.RunFrame(1.0 / 60.0);

  std::size_t allocations = 0;
  std::int64_t frames = 0;
  for (auto _ : state) {
    testsupport::AllocationScope scope;
    engine.RunFrame(1.0 / 60.0);
    allocations += scope.Count();
    ++frames;
  }
  state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frames);
  // Frame time divided by the components stepped.
  state.counters["ns_per_component"] = benchmark::Counter(static_cast<double>(frames) * objects,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Frame<Idle>)->Name("BM_FrameWithIdleComponents")->Arg(1000);
BENCHMARK(BM_Frame<Inert>)->Name("BM_FrameWithInertComponents")->Arg(1000);

void BM_CreateAndDestroyObject(benchmark::State& state) {
  engine::Engine engine;
  for (auto _ : state) {
    engine::SceneObject& object = engine.CreateObject("o");
    object.AddComponent<Idle>();
    engine.Destroy(object);
    engine.RunFrame(0.0);
  }
}
BENCHMARK(BM_CreateAndDestroyObject);

}  // namespace
