#pragma once

#include <glm/vec3.hpp>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/data/LayerMask.h"
#include "engine/nav/NavMesh.h"

namespace engine {

class TypeInfo;

// The walkable surface of a piece of level, usually put on a segment's root. The first time it is switched on it
// builds its NavMesh: from the designer-given mesh (`vertices` and `indices`, in this object's local space) when
// there is one, otherwise from the static colliders on this object and its descendants (active ones, not triggers,
// not part of a Rigidbody, on a layer of `layerMask`): boxes and mesh colliders exactly, spheres and capsules as
// the boxes around them. While it is on, NavMeshAgent finds it through the engine's NavMeshRegistry. The mesh is
// kept when it is switched off, and not rebuilt: the level's static geometry does not move.
//
//   {"type": "NavMeshSurface", "agentRadius": 0.5, "agentHeight": 2, "agentClimb": 0.4, "agentSlope": 45}
//
// A build that fails (bad settings, no geometry, nothing walkable) throws InvalidOperationError naming the object
// and the problem from the switch-on step; the surface then stays without a mesh and agents find none there.
// Designer data keeps the settings in range; loading refuses others, naming the field.
class NavMeshSurface : public Component {
 public:
  static const TypeInfo& StaticType();
  NavMeshSurface();
  ~NavMeshSurface() override;

  float agentRadius = 0.5f;         // units
  float agentHeight = 2.0f;         // units
  float agentClimb = 0.4f;          // units
  float agentSlope = 45.0f;         // degrees, [0, 90)
  float cellSize = 0.2f;            // units of a voxel across, > 0
  float cellHeight = 0.1f;          // units of a voxel up, > 0
  LayerMask layerMask{-1};          // the colliders' layers that count
  std::vector<glm::vec3> vertices;  // designer-given mesh, local space; empty: the colliders
  std::vector<int> indices;         // three per triangle

  // Builds (again) now. InvalidOperationError as above.
  void Build();
  // nullptr before a successful build.
  const NavMesh* Mesh() const { return mesh_.get(); }
  NavMesh::Settings Settings() const;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  // World-space triangles of the static colliders below this object.
  void CollectColliders(std::vector<glm::vec3>& outVertices, std::vector<int>& outIndices) const;

  std::unique_ptr<NavMesh> mesh_;
  bool buildTried_ = false;
};

}  // namespace engine
