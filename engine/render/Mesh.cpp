/*
 * Builds triangle lists for the basic shapes and for designer data, and gives each mesh an id that
 * tells its GPU copy apart. Sphere, Capsule and the wall of Cylinder describe a profile as rows
 * from top to bottom, which Revolve turns about the y axis; Box, Plane and the cylinder's caps
 * place their vertices directly. All of them keep one winding, with (b - a) x (c - a) pointing
 * out. An id moves along with its mesh, and when its owner is destroyed or overwritten it joins a
 * shared list that TakeReleasedIds empties.
 */
#include "engine/render/Mesh.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

#include "engine/core/Errors.h"

namespace engine {

namespace {

constexpr float kPi = 3.14159265358979f;

std::uint64_t NextId() {
  static std::uint64_t next = 0;
  // Counts up before returning, so the first id is 1 and 0 stays free to mark a moved-from mesh.
  return ++next;
}

std::vector<std::uint64_t>& Released() {
  static std::vector<std::uint64_t> released;
  return released;
}

}  // namespace

// Released() is made before the first mesh, so it outlives meshes that live until the program ends.
Mesh::Mesh() : id_(NextId()) { Released(); }

Mesh::Mesh(std::vector<MeshVertex> vertices, std::vector<std::uint32_t> indices)
    : vertices_(std::move(vertices)), indices_(std::move(indices)), id_(NextId()) {
  Released();
}

Mesh::~Mesh() {
  // A moved-from mesh queues nothing: its id lives on in the mesh that took it, whose GPU copy is
  // still wanted.
  if (id_ != 0) Released().push_back(id_);
}

Mesh::Mesh(Mesh&& other) noexcept
    : vertices_(std::move(other.vertices_)), indices_(std::move(other.indices_)), id_(other.id_) {
  other.id_ = 0;
}

Mesh& Mesh::operator=(Mesh&& other) noexcept {
  // Without this check a self-assignment would queue the mesh's own id and then set it to 0.
  if (this == &other) return *this;
  // The old geometry is about to be replaced, so its id is queued before the other's is taken
  // over.
  if (id_ != 0) Released().push_back(id_);
  vertices_ = std::move(other.vertices_);
  indices_ = std::move(other.indices_);
  id_ = other.id_;
  other.id_ = 0;
  return *this;
}

void Mesh::TakeReleasedIds(std::vector<std::uint64_t>& out) {
  // Cleared before the swap, so the shared list is left empty and no id is handed out twice.
  out.clear();
  out.swap(Released());
}

Mesh Mesh::Box() {
  struct Face {
    glm::vec3 normal, u, v;  // u x v = normal
  };
  const Face faces[6] = {
      {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},  {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
      {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
  };
  std::vector<MeshVertex> vertices;
  std::vector<std::uint32_t> indices;
  vertices.reserve(24);
  indices.reserve(36);
  for (const Face& face : faces) {
    const auto base = static_cast<std::uint32_t>(vertices.size());
    const glm::vec2 corners[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const glm::vec2& c : corners) {
      // Corners are not shared between faces, which keeps the normals flat. For the first face,
      // corner (-1, -1) gives position (0.5, -0.5, -0.5) and uv (0, 0).
      vertices.push_back({0.5f * (face.normal + c.x * face.u + c.y * face.v), face.normal, (c + 1.0f) * 0.5f});
    }
    // Corners go u, then v: (u x v) = normal, so a -> b -> c turns from u towards v.
    indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  }
  return Mesh(std::move(vertices), std::move(indices));
}

Mesh Mesh::Plane() {
  // u = +z, v = +x: z x x = +y.
  std::vector<MeshVertex> vertices = {
      {{-0.5f, 0, -0.5f}, {0, 1, 0}, {0, 0}},
      {{-0.5f, 0, 0.5f}, {0, 1, 0}, {0, 1}},
      {{0.5f, 0, 0.5f}, {0, 1, 0}, {1, 1}},
      {{0.5f, 0, -0.5f}, {0, 1, 0}, {1, 0}},
  };
  // For 0, 1, 2 the edges are (0, 0, 1) and (1, 0, 1), whose cross product is (0, 1, 0): the front
  // faces up.
  return Mesh(std::move(vertices), {0, 1, 2, 0, 2, 3});
}

namespace {

// A surface of revolution about y from rows of (radius, y, normal radius part, normal y part), top row first.
struct Row {
  float radius, y, normalRadius, normalY;
};

Mesh Revolve(const std::vector<Row>& rows, int segments) {
  std::vector<MeshVertex> vertices;
  std::vector<std::uint32_t> indices;
  // One column more than there are slices: the last repeats the first one's positions with u = 1
  // instead of 0, so a texture wraps without running backwards in the last slice.
  const auto columns = static_cast<std::uint32_t>(segments + 1);
  vertices.reserve(rows.size() * columns);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (std::uint32_t s = 0; s < columns; ++s) {
      const float phi = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(segments);
      // Heading-like angle: 0 at +z, turning towards +x.
      const glm::vec3 around(std::sin(phi), 0.0f, std::cos(phi));
      const Row& row = rows[r];
      // v falls evenly from 1 to 0 by row number, not by distance along the profile, and needs at
      // least two rows for its divisor.
      vertices.push_back({around * row.radius + glm::vec3(0, row.y, 0),
                          glm::normalize(around * row.normalRadius + glm::vec3(0, row.normalY, 0)),
                          {static_cast<float>(s) / static_cast<float>(segments),
                           1.0f - static_cast<float>(r) / static_cast<float>(rows.size() - 1)}});
    }
  }
  for (std::uint32_t r = 0; r + 1 < rows.size(); ++r) {
    for (std::uint32_t s = 0; s < static_cast<std::uint32_t>(segments); ++s) {
      // Row r starts at r * columns. With 24 slices there are 25 columns, so r = 1, s = 0 gives a
      // 25, b 26, c 51, d 50.
      const std::uint32_t a = r * columns + s, b = a + 1, c = a + columns + 1, d = a + columns;
      // a, b on the upper row (b further round towards +x), d, c below: (c - a) x (b - a) points out.
      const bool topPole = rows[r].radius == 0.0f, bottomPole = rows[r + 1].radius == 0.0f;
      // At a pole the whole row is one point, so one triangle of each quad would have no area and
      // is left out. The test is for exactly 0, which is why the callers write pole radii as a
      // literal.
      if (!topPole) indices.insert(indices.end(), {a, c, b});
      if (!bottomPole) indices.insert(indices.end(), {a, d, c});
    }
  }
  return Mesh(std::move(vertices), std::move(indices));
}

void CheckSlices(const char* what, int segments) {
  // Fewer than three slices enclose no volume, and Revolve divides by the count.
  if (segments < 3) throw InvalidOperationError(fmt::format("Mesh::{}(): {} slices: at least 3", what, segments));
}

}  // namespace

Mesh Mesh::Sphere(int rings, int segments) {
  CheckSlices("Sphere", segments);
  if (rings < 2) throw InvalidOperationError(fmt::format("Mesh::Sphere(): {} rings: at least 2", rings));
  std::vector<Row> rows;
  for (int r = 0; r <= rings; ++r) {
    const float theta = kPi * static_cast<float>(r) / static_cast<float>(rings);
    // The sine of a rounded pi is not exactly 0, so both poles are set by hand for Revolve to
    // recognise them.
    const float radius = r == 0 || r == rings ? 0.0f : 0.5f * std::sin(theta);
    rows.push_back({radius, 0.5f * std::cos(theta), std::sin(theta), std::cos(theta)});
  }
  return Revolve(rows, segments);
}

Mesh Mesh::Capsule(float radius, float height, int rings, int segments) {
  CheckSlices("Capsule", segments);
  if (rings < 2 || rings % 2 != 0) {
    throw InvalidOperationError(fmt::format("Mesh::Capsule(): {} rings: an even count of at least 2", rings));
  }
  if (!(radius > 0.0f) || !std::isfinite(radius) || !std::isfinite(height)) {
    throw InvalidOperationError(fmt::format("Mesh::Capsule(): radius {} and height {}: not a capsule", radius, height));
  }
  // Radius 0.5 and height 2 give 0.5, a straight part 1 long. Height 0.6 would give -0.2 and is
  // held at 0, which leaves a sphere.
  const float half = std::max(0.0f, 0.5f * height - radius);  // half the straight part
  std::vector<Row> rows;
  // An even ring count puts row `cap` exactly on the equator, where the profile is cut to insert
  // the straight part.
  const int cap = rings / 2;
  for (int r = 0; r <= rings; ++r) {
    const float theta = kPi * static_cast<float>(r) / static_cast<float>(rings);
    const float ring = r == 0 || r == rings ? 0.0f : radius * std::sin(theta);
    const float y = radius * std::cos(theta);
    if (r < cap) rows.push_back({ring, y + half, std::sin(theta), std::cos(theta)});
    if (r == cap) {
      // The equator is written at both ends of the straight part with the same level normal, so
      // the wall is the band between them. With 8 rings that makes 4 + 2 + 4 = 10 rows.
      rows.push_back({radius, half, 1.0f, 0.0f});
      if (half > 0.0f) rows.push_back({radius, -half, 1.0f, 0.0f});  // else the caps meet: a sphere
    }
    if (r > cap) rows.push_back({ring, y - half, std::sin(theta), std::cos(theta)});
  }
  return Revolve(rows, segments);
}

Mesh Mesh::Cylinder(int segments) {
  CheckSlices("Cylinder", segments);
  Mesh mesh = Revolve({{0.5f, 0.5f, 1.0f, 0.0f}, {0.5f, -0.5f, 1.0f, 0.0f}}, segments);
  // The arrays are taken out to be extended. The emptied mesh still holds its own id, which is
  // queued when it goes; the returned mesh gets a new one.
  std::vector<MeshVertex> vertices = std::move(mesh.vertices_);
  std::vector<std::uint32_t> indices = std::move(mesh.indices_);
  for (const float side : {1.0f, -1.0f}) {
    // The caps have their own rim vertices, as their normals differ from the wall's. With 24
    // slices the wall uses 0..49, the top centre is 50 with its rim at 51..75, and the bottom
    // centre is 76.
    const auto centre = static_cast<std::uint32_t>(vertices.size());
    const glm::vec3 normal(0, side, 0);
    vertices.push_back({0.5f * normal, normal, {0.5f, 0.5f}});
    for (int s = 0; s <= segments; ++s) {
      const float phi = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(segments);
      const glm::vec3 around(std::sin(phi), 0.0f, std::cos(phi));
      vertices.push_back({0.5f * around + 0.5f * normal, normal, {0.5f + 0.5f * around.x, 0.5f + 0.5f * around.z}});
    }
    for (std::uint32_t s = 0; s < static_cast<std::uint32_t>(segments); ++s) {
      const std::uint32_t a = centre + 1 + s, b = a + 1;
      // (a - centre) x (b - centre) points up.
      if (side > 0) {
        indices.insert(indices.end(), {centre, a, b});
      } else {
        // Seen from below the rim runs the other way round, so a and b change places to make the
        // front face down.
        indices.insert(indices.end(), {centre, b, a});
      }
    }
  }
  return Mesh(std::move(vertices), std::move(indices));
}

Mesh Mesh::FromTriangles(std::span<const glm::vec3> positions, std::span<const int> indices, const char* what) {
  if (indices.size() % 3 != 0) {
    throw InvalidOperationError(
        fmt::format("Mesh::FromTriangles(): {}: {} indices is not a whole number of triangles", what, indices.size()));
  }
  // Normals start at zero because the triangles' contributions are summed into them below.
  std::vector<MeshVertex> vertices(positions.size(), MeshVertex{{0, 0, 0}, {0, 0, 0}, {0, 0}});
  for (std::size_t i = 0; i < positions.size(); ++i) {
    const glm::vec3& p = positions[i];
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
      throw InvalidOperationError(fmt::format("Mesh::FromTriangles(): {}: vertex {} is not finite", what, i));
    }
    vertices[i].position = p;
  }
  std::vector<std::uint32_t> list;
  list.reserve(indices.size());
  for (std::size_t i = 0; i < indices.size(); ++i) {
    // The sign is tested before the cast, which would turn a negative index into a huge one.
    // Without positions each index fails here; empty lists give an empty mesh.
    if (indices[i] < 0 || static_cast<std::size_t>(indices[i]) >= positions.size()) {
      throw InvalidOperationError(fmt::format("Mesh::FromTriangles(): {}: index {} is {}, not a vertex of 0..{}", what,
                                              i, indices[i], static_cast<long>(positions.size()) - 1));
    }
    list.push_back(static_cast<std::uint32_t>(indices[i]));
  }
  for (std::size_t t = 0; t < list.size(); t += 3) {
    const glm::vec3 a = positions[list[t]], b = positions[list[t + 1]], c = positions[list[t + 2]];
    // The cross product is twice the triangle's area long, so large triangles pull a shared normal
    // harder than slivers do. Sharing goes by index: two vertices at one position keep separate
    // normals and show a hard edge.
    const glm::vec3 area = glm::cross(b - a, c - a);  // weighted by area
    for (int k = 0; k < 3; ++k) vertices[list[t + k]].normal += area;
  }
  for (MeshVertex& vertex : vertices) {
    const float length = glm::length(vertex.normal);
    // A vertex that no triangle uses, or whose triangles cancel out or have no area, has no
    // direction to normalise and gets straight up instead of a division by zero.
    vertex.normal = length > 0.0f ? vertex.normal / length : glm::vec3(0, 1, 0);
    vertex.uv = {vertex.position.x, vertex.position.z};  // world-aligned, for tiling textures
  }
  return Mesh(std::move(vertices), std::move(list));
}

}  // namespace engine
