#pragma once

#include <glm/vec3.hpp>
#include <memory>
#include <span>
#include <string>
#include <vector>

class dtNavMesh;
class dtNavMeshQuery;
class dtQueryFilter;

namespace engine {

// A navigation mesh of one piece of level, built once from triangles in world space and then queried for paths.
// Building rasterises the triangles into voxels of cellSize × cellHeight, keeps the floors an agent of the given
// radius, height, climb and slope can stand and walk on, eroded by its radius away from walls and ledges, and
// turns them into convex polygons. Queries allocate nothing: the path buffers are made with the mesh.
class NavMesh {
 public:
  // The agent the mesh is built for and the voxel size.
  struct Settings {
    float agentRadius = 0.5f;  // units; kept away from walls and ledges
    float agentHeight = 2.0f;  // units of free space above a floor
    float agentClimb = 0.4f;   // units; highest step walked up
    float agentSlope = 45.0f;  // degrees; steepest floor walked on, [0, 90)
    float cellSize = 0.2f;     // units; horizontal voxel size, > 0
    float cellHeight = 0.1f;   // units; vertical voxel size, > 0
  };
  enum class PathStatus {
    None,      // no path: no mesh near the start
    Complete,  // reaches the destination
    Partial,   // the destination cannot be reached: ends at the reachable point nearest it
  };
  static constexpr int kMaxPathPolygons = 256;

  // InvalidOperationError naming `label` (the object it is built for) for settings out of range, no triangles,
  // indices out of range, or a build that leaves nothing to walk on.
  NavMesh(std::span<const glm::vec3> vertices, std::span<const int> indices, const Settings& settings,
          const std::string& label);
  ~NavMesh();
  NavMesh(const NavMesh&) = delete;
  NavMesh& operator=(const NavMesh&) = delete;

  const Settings& GetSettings() const { return settings_; }
  // World bounds of the input triangles.
  glm::vec3 BoundsMin() const { return boundsMin_; }
  glm::vec3 BoundsMax() const { return boundsMax_; }
  int PolygonCount() const { return polygonCount_; }

  // The point of the mesh nearest `position` within a search box of the agent's size around it (2 units across at
  // least, the agent's height twice up and down); false when there is none.
  bool ClosestPoint(const glm::vec3& position, glm::vec3& closest) const;
  // The corners of the straight path from the mesh point nearest `start` to `destination` (or, Partial, to the
  // reachable point nearest it), the first corner the start point, at most corners.size() of them; `count` says
  // how many were written.
  PathStatus FindPath(const glm::vec3& start, const glm::vec3& destination, std::span<glm::vec3> corners,
                      int& count) const;

 private:
  bool Nearest(const glm::vec3& position, unsigned int& polygon, glm::vec3& point) const;

  Settings settings_;
  glm::vec3 boundsMin_{0.0f}, boundsMax_{0.0f};
  int polygonCount_ = 0;
  dtNavMesh* mesh_ = nullptr;
  dtNavMeshQuery* query_ = nullptr;
  std::unique_ptr<dtQueryFilter> filter_;
  glm::vec3 searchExtents_{0.0f};
  mutable std::vector<unsigned int> polygons_;  // path scratch, kMaxPathPolygons
  mutable std::vector<float> straight_;         // corner scratch, 3 floats each
};

}  // namespace engine
