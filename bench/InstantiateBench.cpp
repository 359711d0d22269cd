/*
 * Measures the time and heap allocations of copying a 200-object template into a running engine.
 * The benchmark writes two JSON templates to a scratch folder, loads the outer one through an
 * asset database that knows the Pickup type, then copies it once per iteration. Each copy is
 * destroyed with the clock stopped, so the scene does not grow between iterations.
 */
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Engine.h"
#include "engine/data/AssetDatabase.h"
#include "engine/data/Instantiate.h"
#include "engine/data/Reflection.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/ScratchFolder.h"

namespace {

using namespace engine;

class Pickup : public Component {
 public:
  // The type description is built on the first call and shared afterwards. The field names are the
  // keys that piece.json uses.
  static const TypeInfo& StaticType() {
    static const TypeInfo type = TypeInfo::Builder<Pickup>("Pickup")
                                     .Field("fuel", &Pickup::fuel)
                                     .Field("offset", &Pickup::offset)
                                     .Field("flame", &Pickup::flame)
                                     .Build();
    return type;
  }
  float fuel = 1;
  glm::vec3 offset{0};
  // Set from {"ref": "flame"} in the JSON, which names the object with that id.
  Ref<SceneObject> flame;
};

// A segment of 200 objects: a root, a finish and 18 pieces of course, each a nested template of 11 objects with a
// pickup that refers to an object of its own copy.
void WriteAssets(const std::filesystem::path& folder) {
  // One root, Can, Flame and the eight objects A to H make 11.
  std::ofstream(folder / "piece.json") << R"({"type": "Template", "root": {"name": "Piece", "children": [
      {"name": "Can", "components": [{"type": "Pickup", "fuel": 2, "offset": [0, 1, 0], "flame": {"ref": "flame"}}]},
      {"name": "Flame", "id": "flame"}, {"name": "A"}, {"name": "B"}, {"name": "C"}, {"name": "D"},
      {"name": "E"}, {"name": "F"}, {"name": "G"}, {"name": "H"}]}})";
  std::string children;
  for (int i = 0; i < 18; ++i) {
    // The comma goes before every piece but the first. Positions run from z = 0 to 17 * 5 = 85.
    children += (i ? "," : "") + std::string(R"({"template": "piece.json", "position": [0, 0, )") +
                std::to_string(i * 5) + "]}";
  }
  std::ofstream(folder / "segment.json") << R"({"type": "Template", "root": {"name": "Segment", "children": [)"
                                         << children << R"(, {"name": "Finish"}]}})";
}

void BM_Instantiate200Objects(benchmark::State& state) {
  // Declared first so that it is destroyed last, after the database that reads from it.
  const testsupport::ScratchFolder scratch("jetstack-bench");
  const std::filesystem::path& folder = scratch.Path();
  WriteAssets(folder);
  TypeRegistry registry;
  // Must come before the load, since piece.json names this type.
  registry.Register<Pickup>();
  AssetDatabase database(folder, registry);
  Ref<Template> segment = database.Load<Template>("segment.json");
  Engine engine;
  // Expected count: 1 root + 18 * 11 + 1 finish = 200. After an error the timed loop does not run.
  if (segment->ObjectCount() != 200) state.SkipWithError("the template does not hold 200 objects");

  std::size_t allocations = 0;
  for (auto _ : state) {
    const testsupport::AllocationScope scope;
    SceneObject& copy = Instantiate(segment);
    // Read before the copy is destroyed, so only the copying counts. The value is overwritten each
    // time, so the counter shows the last iteration, not an average.
    allocations = scope.Count();
    benchmark::DoNotOptimize(&copy);
    state.PauseTiming();
    engine.DestroyImmediate(copy);
    state.ResumeTiming();
  }
  state.counters["objects"] = static_cast<double>(segment->ObjectCount());
  state.counters["allocations"] = static_cast<double>(allocations);
}
BENCHMARK(BM_Instantiate200Objects)->Unit(benchmark::kMicrosecond);

}  // namespace
