#pragma once

#include <glm/vec3.hpp>
#include <memory>
#include <vector>

#include "engine/physics/Collider.h"

class btTriangleIndexVertexArray;

namespace engine {

class TypeInfo;

// A triangle mesh for static ground. On an object with a Rigidbody it is not supported.
class MeshCollider : public Collider {
 public:
  static const TypeInfo& StaticType();
  MeshCollider();
  ~MeshCollider() override;

  // Vertices in the object's local space and three indices per triangle; checked by SetMesh.
  void SetMesh(std::vector<glm::vec3> vertices, std::vector<int> indices);
  const std::vector<glm::vec3>& Vertices() const { return vertices_; }
  const std::vector<int>& Indices() const { return indices_; }

 protected:
  void CheckValues() override;
  ShapeDescription Shape(const glm::vec3& scale) const override;
  std::unique_ptr<btCollisionShape> MakeShape(const glm::vec3& scale) override;

 private:
  std::vector<glm::vec3> vertices_;
  std::vector<int> indices_;
  // Bullet reads the mesh in place: the scaled copy and its view live as long as the shape made from them.
  std::vector<float> scaledVertices_;
  std::unique_ptr<btTriangleIndexVertexArray> meshView_;
};

}  // namespace engine
