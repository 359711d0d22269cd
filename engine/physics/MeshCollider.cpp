/*
 * Turns an indexed triangle list into a Bullet triangle mesh shape. SetMesh tests the indices,
 * stores both lists and then reports the change; the same tests run through the type's check for
 * values written straight into the fields. MakeShape scales the vertices into a member buffer
 * which the shape reads in place, so the members and the shape are tied together in lifetime.
 */
#include "engine/physics/MeshCollider.h"

#include <BulletCollision/CollisionShapes/btEmptyShape.h>
#include <BulletCollision/CollisionShapes/btTriangleIndexVertexArray.h>
#include <btBulletCollisionCommon.h>
#include <fmt/format.h>

#include "engine/core/Errors.h"
#include "engine/data/TypeInfo.h"

namespace engine {

namespace {

// One reading of the mesh for its setter, the switch-on step and loading; empty when it is fine.
std::string TrianglesProblem(const std::vector<int>& indices) {
  // An empty list passes, as a mesh without triangles is allowed; 7 indices fail with one left
  // over.
  if (indices.size() % 3 == 0) return {};
  return fmt::format("{} indices do not make whole triangles", indices.size());
}

// Stops at the first bad index. With 4 vertices, 0 to 3 pass while -1 and 4 are reported.
std::string IndexProblem(const std::vector<glm::vec3>& vertices, const std::vector<int>& indices) {
  for (std::size_t i = 0; i < indices.size(); ++i) {
    if (indices[i] < 0 || static_cast<std::size_t>(indices[i]) >= vertices.size()) {
      return fmt::format("index {} ({}) is outside the {} vertices", i, indices[i], vertices.size());
    }
  }
  return {};
}

void CheckMeshValues(const MeshCollider& mesh, FieldProblems& problems) {
  problems.Check("indices", "MeshCollider::SetMesh()", TrianglesProblem(mesh.Indices()));
  problems.Check("indices", "MeshCollider::SetMesh()", IndexProblem(mesh.Vertices(), mesh.Indices()));
}

}  // namespace

MeshCollider::MeshCollider() = default;
MeshCollider::~MeshCollider() = default;

void MeshCollider::SetMesh(std::vector<glm::vec3> vertices, std::vector<int> indices) {
  // Both tests run before either member is assigned, so a throw leaves the old mesh in place.
  if (std::string problem = TrianglesProblem(indices); !problem.empty()) {
    throw InvalidOperationError(fmt::format("MeshCollider::SetMesh(): {}: {}", OwnerDescription(), problem));
  }
  if (std::string problem = IndexProblem(vertices, indices); !problem.empty()) {
    throw IndexOutOfRangeError(fmt::format("MeshCollider::SetMesh(): {}: {}", OwnerDescription(), problem));
  }
  vertices_ = std::move(vertices);
  indices_ = std::move(indices);
  GeometryChanged();
}

// Each mesh collider keeps the scaled copy its shape reads, so mesh shapes are never shared.
ShapeDescription MeshCollider::Shape(const glm::vec3& /*scale*/) const { return {}; }

std::unique_ptr<btCollisionShape> MeshCollider::MakeShape(const glm::vec3& scale) {
  // A mesh without triangles gets a shape that collides with nothing, and the buffers stay
  // untouched.
  if (indices_.empty()) return std::make_unique<btEmptyShape>();
  // This overwrites the buffer an earlier shape reads, so that shape must not be used once a new
  // one is being made.
  scaledVertices_.clear();
  for (const glm::vec3& v : vertices_) {
    scaledVertices_.insert(scaledVertices_.end(), {v.x * scale.x, v.y * scale.y, v.z * scale.z});
  }
  // Both arrays are tightly packed, with strides of three ints and three floats; 12 indices make 4
  // triangles. Bullet keeps these pointers, so resizing either vector later would leave the shape
  // reading freed memory.
  meshView_ = std::make_unique<btTriangleIndexVertexArray>(
      static_cast<int>(indices_.size() / 3), indices_.data(), static_cast<int>(3 * sizeof(int)),
      static_cast<int>(vertices_.size()), scaledVertices_.data(), static_cast<int>(3 * sizeof(float)));
  return std::make_unique<btBvhTriangleMeshShape>(meshView_.get(), true);
}

const TypeInfo& MeshCollider::StaticType() {
  static const TypeInfo type = TypeInfo::Builder<MeshCollider>("MeshCollider")
                                   .Base<Collider>()
                                   .Field("vertices", &MeshCollider::vertices_)
                                   .Field("indices", &MeshCollider::indices_)
                                   .Check(&CheckMeshValues)
                                   .Build();
  return type;
}

void MeshCollider::CheckValues() { StaticType().RequireValidValues(*this); }

}  // namespace engine
