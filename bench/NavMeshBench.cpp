// Navigation costs: building the mesh of a segment-sized piece of course (a floor 20 wide and 100 long with ten
// obstacles), at the default voxel size and at a coarser one, and one path request across it with the heap
// allocations of a warm run (allocs_per_iteration; it must be 0).
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/nav/NavMesh.h"
#include "tests/support/AllocationCounter.h"

namespace {

void AddBox(const glm::vec3& center, const glm::vec3& size, std::vector<glm::vec3>& vertices,
            std::vector<int>& indices) {
  const int first = static_cast<int>(vertices.size());
  const glm::vec3 h = size * 0.5f;
  for (int i = 0; i < 8; ++i) {
    vertices.push_back(center + glm::vec3(i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z));
  }
  // Outward-facing (right-handed) triangles of the six faces.
  static constexpr int kTriangles[] = {0, 4, 6, 0, 6, 2, 1, 3, 7, 1, 7, 5, 0, 1, 5, 0, 5, 4,
                                       2, 6, 7, 2, 7, 3, 0, 2, 3, 0, 3, 1, 4, 5, 7, 4, 7, 6};
  for (const int index : kTriangles) indices.push_back(first + index);
}

struct Course {
  std::vector<glm::vec3> vertices;
  std::vector<int> indices;
  Course() {
    AddBox({0, -0.5f, 50}, {20, 1, 100}, vertices, indices);
    for (int i = 0; i < 10; ++i) {
      AddBox({i % 2 ? 4.0f : -4.0f, 1, 8.0f + 9.0f * static_cast<float>(i)}, {6, 2, 1.5f}, vertices, indices);
    }
  }
};

void BM_BuildSegmentMesh(benchmark::State& state) {
  const Course course;
  engine::NavMesh::Settings settings;
  settings.cellSize = static_cast<float>(state.range(0)) / 100.0f;
  for (auto _ : state) {
    engine::NavMesh mesh(course.vertices, course.indices, settings, "bench");
    benchmark::DoNotOptimize(mesh.PolygonCount());
  }
}
BENCHMARK(BM_BuildSegmentMesh)->Arg(20)->Arg(40)->Unit(benchmark::kMillisecond);

void BM_PathAcrossSegment(benchmark::State& state) {
  const Course course;
  const engine::NavMesh mesh(course.vertices, course.indices, engine::NavMesh::Settings{}, "bench");
  std::vector<glm::vec3> corners(64);
  int count = 0;
  mesh.FindPath({0, 0, 1}, {0, 0, 99}, corners, count);
  const testsupport::AllocationScope allocations;
  for (auto _ : state) {
    benchmark::DoNotOptimize(mesh.FindPath({0, 0, 1}, {0, 0, 99}, corners, count));
  }
  state.counters["corners"] = count;
  state.counters["allocs_per_iteration"] =
      static_cast<double>(allocations.Count()) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PathAcrossSegment)->Unit(benchmark::kMicrosecond);

}  // namespace
