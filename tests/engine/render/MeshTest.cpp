/*
 * Checks the geometry that Mesh builds, without a renderer or an Engine. The procedural solids run
 * through one parameterised test of counts, bounds, normals and winding, while the plane and
 * meshes made from raw triangles have tests of their own. The last test covers the ids that
 * destroyed meshes leave behind for the renderer, a queue reached through a static call and so
 * shared between the tests of a process.
 */
#include <gtest/gtest.h>

#include <functional>
#include <glm/geometric.hpp>
#include <string>
#include <vector>

#include "engine/core/Errors.h"
#include "engine/render/Mesh.h"

namespace engine {
namespace {

// One solid and what it must measure. It holds a function and not a Mesh, so the mesh is built
// inside the test that checks it.
struct Shape {
  const char* name;
  std::function<Mesh()> make;
  std::size_t vertices;
  std::size_t indices;
  glm::vec3 halfExtent;  // every vertex lies within +-halfExtent, and some reach each bound
};

class ProceduralMeshTest : public ::testing::TestWithParam<Shape> {};

TEST_P(ProceduralMeshTest, CountsBoundsNormalsAndWindingAgree) {
  const Shape& shape = GetParam();
  const Mesh mesh = shape.make();
  EXPECT_EQ(mesh.Vertices().size(), shape.vertices);
  // Fatal, unlike the vertex count, because the loops below step through the indices in threes.
  ASSERT_EQ(mesh.Indices().size(), shape.indices);

  // The farthest any vertex gets along each axis. The bound check alone would pass for a mesh that
  // is too small; this catches it.
  glm::vec3 reach(0.0f);
  for (const MeshVertex& v : mesh.Vertices()) {
    EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-4f);
    for (int axis = 0; axis < 3; ++axis) {
      EXPECT_LE(std::abs(v.position[axis]), shape.halfExtent[axis] + 1e-4f);
      reach[axis] = std::max(reach[axis], std::abs(v.position[axis]));
    }
    EXPECT_GE(v.uv.x, -1e-4f);
    EXPECT_LE(v.uv.x, 1.0f + 1e-4f);
  }
  for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(reach[axis], shape.halfExtent[axis], 1e-3f) << axis;

  // Every triangle has area, faces the way its corners' normals point, and for these convex shapes faces away
  // from the centre: a wrong winding makes the renderer cull the outside.
  for (std::size_t t = 0; t < mesh.Indices().size(); t += 3) {
    const MeshVertex& a = mesh.Vertices()[mesh.Indices()[t]];
    const MeshVertex& b = mesh.Vertices()[mesh.Indices()[t + 1]];
    const MeshVertex& c = mesh.Vertices()[mesh.Indices()[t + 2]];
    // With counter-clockwise corners this points out of the front face, and its length is twice
    // the triangle's area, so a collapsed triangle shows up as zero.
    const glm::vec3 face = glm::cross(b.position - a.position, c.position - a.position);
    ASSERT_GT(glm::length(face), 1e-7f) << "triangle " << t / 3;
    for (const MeshVertex* corner : {&a, &b, &c}) {
      EXPECT_GT(glm::dot(face, corner->normal), 0.0f) << "triangle " << t / 3;
    }
    EXPECT_GT(glm::dot(face, (a.position + b.position + c.position) / 3.0f), 0.0f) << "triangle " << t / 3;
  }
}

// The counts are written as sums to show their origin. Sphere(12, 24) has 13 rows of 25 vertices,
// the seam being doubled for its uv; the two bands at the poles have one triangle per segment and
// the ten between have two, so 24 * (10 * 6 + 2 * 3) = 6 * 24 * 11. SphereCoarse has three
// segments, so x reaches just 0.5 * sin(60) = 0.433. CapsuleAllCaps asks for a height below its
// diameter and comes out as a sphere.
INSTANTIATE_TEST_SUITE_P(
    Shapes, ProceduralMeshTest,
    ::testing::Values(
        Shape{"Box", [] { return Mesh::Box(); }, 24, 36, {0.5f, 0.5f, 0.5f}},
        Shape{"Sphere", [] { return Mesh::Sphere(12, 24); }, 13 * 25, 6 * 24 * 11, {0.5f, 0.5f, 0.5f}},
        Shape{"SphereCoarse", [] { return Mesh::Sphere(2, 3); }, 3 * 4, 6 * 3 * 1, {0.433f, 0.5f, 0.5f}},
        Shape{"Cylinder", [] { return Mesh::Cylinder(16); }, 2 * 17 + 2 * 18, 6 * 16 + 2 * 3 * 16, {0.5f, 0.5f, 0.5f}},
        Shape{"Capsule", [] { return Mesh::Capsule(0.5f, 2.0f, 8, 16); }, 10 * 17, 6 * 16 * 8, {0.5f, 1.0f, 0.5f}},
        Shape{"CapsuleAllCaps", [] { return Mesh::Capsule(0.5f, 0.5f, 4, 8); }, 5 * 9, 6 * 8 * 3, {0.5f, 0.5f, 0.5f}}),
    [](const auto& info) { return std::string(info.param.name); });

// A plane encloses nothing, so the test for facing away from the centre doesn't suit it; here +y
// is the reference for winding and normals.
TEST(MeshTest, PlaneFacesUp) {
  const Mesh plane = Mesh::Plane();
  ASSERT_EQ(plane.Vertices().size(), 4u);
  ASSERT_EQ(plane.Indices().size(), 6u);
  for (std::size_t t = 0; t < 6; t += 3) {
    const glm::vec3 a = plane.Vertices()[plane.Indices()[t]].position;
    const glm::vec3 b = plane.Vertices()[plane.Indices()[t + 1]].position;
    const glm::vec3 c = plane.Vertices()[plane.Indices()[t + 2]].position;
    EXPECT_GT(glm::cross(b - a, c - a).y, 0.0f);
  }
  for (const MeshVertex& v : plane.Vertices()) EXPECT_EQ(v.normal, glm::vec3(0, 1, 0));
}

TEST(MeshTest, TrianglesFromDataGetAreaWeightedNormals) {
  // Two triangles sharing an edge, folded: the shared corners' normals lie between the faces'.
  const std::vector<glm::vec3> positions = {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {-1, 1, 0}};
  const std::vector<int> indices = {0, 1, 2, 0, 3, 1};
  const Mesh mesh = Mesh::FromTriangles(positions, indices, "fold");
  ASSERT_EQ(mesh.Indices().size(), 6u);
  // Corner 2 belongs to the flat triangle alone, so it keeps that face's normal.
  EXPECT_NEAR(mesh.Vertices()[2].normal.y, 1.0f, 1e-5f);
  // The faces' cross products are (0, 1, 0) and (1, 1, 0). Added unnormalised, so that area
  // counts, they give (1, 2, 0), or about (0.45, 0.89, 0) at unit length.
  const glm::vec3 shared = mesh.Vertices()[0].normal;
  EXPECT_GT(shared.y, 0.0f);
  EXPECT_GT(shared.x, 0.0f);
  EXPECT_NEAR(glm::length(shared), 1.0f, 1e-5f);
}

// The indices are signed, so a negative one from data arrives as it was written and can be named
// in the message.
TEST(MeshTest, BadTriangleDataIsRefusedWithTheCulprit) {
  const std::vector<glm::vec3> positions = {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}};
  struct Case {
    std::vector<int> indices;
    const char* message;
  };
  const Case cases[] = {
      {{0, 1}, "Mesh::FromTriangles(): ramp: 2 indices is not a whole number of triangles"},
      {{0, 1, 3}, "Mesh::FromTriangles(): ramp: index 2 is 3, not a vertex of 0..2"},
      {{0, -1, 2}, "Mesh::FromTriangles(): ramp: index 1 is -1, not a vertex of 0..2"},
  };
  for (const Case& c : cases) {
    try {
      Mesh::FromTriangles(positions, c.indices, "ramp");
      ADD_FAILURE() << c.message;
    } catch (const InvalidOperationError& error) {
      EXPECT_STREQ(error.what(), c.message);
    }
  }
}

TEST(MeshTest, DestroyedMeshesAreQueuedForTheRendererOnce) {
  std::vector<std::uint64_t> released;
  // Empties the queue of ids from meshes destroyed earlier in the process, so that they can't mix
  // with the one made here.
  Mesh::TakeReleasedIds(released);
  std::uint64_t id = 0;
  {
    Mesh box = Mesh::Box();
    Mesh moved = std::move(box);  // the moved-from mesh releases nothing
    // Read while the mesh is alive; the closing brace destroys it, and that is what queues the id.
    id = moved.Id();
  }
  Mesh::TakeReleasedIds(released);
  // Two Mesh objects are destroyed in the block, but a single id may come out.
  EXPECT_EQ(released, std::vector<std::uint64_t>{id});
}

}  // namespace
}  // namespace engine
