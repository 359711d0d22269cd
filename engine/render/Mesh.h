#pragma once

#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <span>
#include <vector>

namespace engine {

struct MeshVertex {
  glm::vec3 position;  // object space, world units
  glm::vec3 normal;    // unit length, pointing out of the surface
  glm::vec2 uv;        // texture coordinates, [0, 1]
};

// Triangles for drawing: vertices and indices, three per triangle. A triangle's front is the side its normal
// (b - a) x (c - a) points to, in the world's own axes; the renderer keeps that the front however it maps the
// world to the screen. Procedural shapes are centred on the origin and one unit across, so a renderer's size
// scales them (the capsule excepted: its caps stay round).
//
// The renderer uploads a mesh the first time it draws it and keeps the GPU copy under Id(); a mesh that goes away
// queues its id for the renderer to free (ReleasedIds()).
class Mesh {
 public:
  Mesh();
  Mesh(std::vector<MeshVertex> vertices, std::vector<std::uint32_t> indices);
  ~Mesh();
  Mesh(Mesh&& other) noexcept;
  Mesh& operator=(Mesh&& other) noexcept;
  Mesh(const Mesh&) = delete;
  Mesh& operator=(const Mesh&) = delete;

  // 1 x 1 x 1, 24 vertices (4 a face, flat normals), 36 indices.
  static Mesh Box();
  // 1 x 1 in x and z, facing +y: 4 vertices, 6 indices.
  static Mesh Plane();
  // Diameter 1; `rings` bands from pole to pole (>= 2) of `segments` slices (>= 3).
  static Mesh Sphere(int rings = 12, int segments = 24);
  // Diameter 1, height 1 along y, with caps; `segments` slices (>= 3).
  static Mesh Cylinder(int segments = 24);
  // Along y: `height` end to end (clamped to at least 2 * radius), hemispheres of `radius`; `rings` bands over the
  // two caps together (even, >= 2), `segments` slices (>= 3). Vertices (rings + 2) * (segments + 1), or a
  // sphere's (rings + 1) * (segments + 1) when the caps meet.
  static Mesh Capsule(float radius = 0.5f, float height = 2.0f, int rings = 8, int segments = 24);
  // Triangles from designer data, smooth normals averaged over the triangles at each vertex. InvalidOperationError
  // naming `what` for a count of indices that is not a multiple of 3, an index past the vertices or a position
  // that is not finite.
  static Mesh FromTriangles(std::span<const glm::vec3> positions, std::span<const int> indices, const char* what);

  const std::vector<MeshVertex>& Vertices() const { return vertices_; }
  const std::vector<std::uint32_t>& Indices() const { return indices_; }
  std::uint64_t Id() const { return id_; }
  // Ids of meshes destroyed since the last call, moved into `out` (cleared first).
  static void TakeReleasedIds(std::vector<std::uint64_t>& out);

 private:
  std::vector<MeshVertex> vertices_;
  std::vector<std::uint32_t> indices_;
  std::uint64_t id_ = 0;  // 0: moved from
};

}  // namespace engine
