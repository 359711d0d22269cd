// Routines and waits: the cost and heap allocations of one TaskUtils::WaitForSeconds round trip (start, the frame
// that completes it, the awaiting code resumed), and of frames with 1,000 routines suspended, idle or resumed in
// every frame. Allocations are reported per iteration (allocs_per_iteration); the frames with suspended routines
// must show 0.
#include <benchmark/benchmark.h>

#include "engine/core/Engine.h"
#include "engine/tasks/RoutineScheduler.h"
#include "engine/tasks/Task.h"
#include "game/helpers/SingletonHelper.h"
#include "game/helpers/TaskUtils.h"
#include "tests/support/AllocationCounter.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;  // s

struct Owner : engine::Component {};

engine::Task<> AwaitOneWait(int& completed) {
  co_await SceneHelpers::TaskUtils::WaitForSeconds(0);
  ++completed;
}

template <class Body>
void Measure(benchmark::State& state, Body body) {
  std::size_t allocations = 0;
  std::int64_t iterations = 0;
  for (auto _ : state) {
    testsupport::AllocationScope scope;
    body();
    allocations += scope.Count();
    ++iterations;
  }
  state.counters["allocs_per_iteration"] = static_cast<double>(allocations) / static_cast<double>(iterations);
}

// The baseline for the round trip: the same frame with nothing waiting.
void BM_EmptyFrame(benchmark::State& state) {
  SceneHelpers::SingletonHelper::RegisterHook();
  engine::Engine engine;
  engine.LoadScene("bench", nullptr);
  engine.RunFor(0.2, kFrame);
  Measure(state, [&] { engine.RunFrame(kFrame); });
}
BENCHMARK(BM_EmptyFrame);

void BM_WaitForSecondsRoundTrip(benchmark::State& state) {
  SceneHelpers::SingletonHelper::RegisterHook();
  engine::Engine engine;
  engine.LoadScene("bench", nullptr);
  engine.RunFor(0.2, kFrame);
  int completed = 0;
  Measure(state, [&] {
    AwaitOneWait(completed).Forget("bench");
    engine.RunFrame(kFrame);
  });
  if (completed != static_cast<int>(state.iterations())) state.SkipWithError("a wait did not complete in its frame");
}
BENCHMARK(BM_WaitForSecondsRoundTrip);

engine::Routine Sleep() { co_await engine::WaitInstruction::Seconds(1e9f); }

engine::Routine Tick() {
  for (;;) co_await engine::WaitInstruction::NextFrame();
}

void FrameWithRoutines(benchmark::State& state, engine::Routine (*body)()) {
  const auto routines = static_cast<int>(state.range(0));
  engine::Engine engine;
  Owner& owner = engine.CreateObject("owner").AddComponent<Owner>();
  engine.GetSystem<engine::RoutineScheduler>().Reserve(static_cast<std::size_t>(routines));
  for (int i = 0; i < routines; ++i) engine::StartRoutine(owner, body());
  engine.RunFor(0.2, kFrame);
  Measure(state, [&] { engine.RunFrame(kFrame); });
  state.counters["routines"] = static_cast<double>(engine.GetSystem<engine::RoutineScheduler>().RoutineCount());
}

void BM_FrameWithSuspendedRoutines(benchmark::State& state) { FrameWithRoutines(state, Sleep); }
BENCHMARK(BM_FrameWithSuspendedRoutines)->Arg(1000);

void BM_FrameResumingRoutines(benchmark::State& state) { FrameWithRoutines(state, Tick); }
BENCHMARK(BM_FrameResumingRoutines)->Arg(1000);

}  // namespace
