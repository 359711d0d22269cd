/*
 * Builds a NavMesh for a scene object, either from its own vertices and indices or from the static
 * colliders at and below it. Enabling registers the surface and builds once; disabling only
 * unregisters it, so the mesh survives being switched off and on. Build gathers world-space
 * triangles, with CollectColliders and AddBox turning collider shapes into them, and passes them
 * to the NavMesh constructor, which rejects what it cannot use.
 */
#include "engine/nav/NavMeshSurface.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Errors.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/data/FieldProblems.h"
#include "engine/data/TypeInfo.h"
#include "engine/nav/NavMeshRegistry.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"

namespace engine {

namespace {

void CheckSurfaceValues(const NavMeshSurface& surface, FieldProblems& problems) {
  // The caller passes the range test in ok; the finite test is added here for every field, since
  // infinity would pass the one-sided ones.
  auto range = [&](const char* field, float value, bool ok, const char* wanted) {
    problems.Check(field, fmt::format("NavMeshSurface::{}", field),
                   std::isfinite(value) && ok ? std::string() : fmt::format("{} is not {}", value, wanted));
  };
  range("agentRadius", surface.agentRadius, surface.agentRadius >= 0, "a radius >= 0");
  range("agentHeight", surface.agentHeight, surface.agentHeight > 0, "a height > 0");
  range("agentClimb", surface.agentClimb, surface.agentClimb >= 0, "a climb >= 0");
  range("agentSlope", surface.agentSlope, surface.agentSlope >= 0 && surface.agentSlope < 90,
        "a slope in [0, 90) degrees");
  range("cellSize", surface.cellSize, surface.cellSize > 0, "a size > 0");
  range("cellHeight", surface.cellHeight, surface.cellHeight > 0, "a height > 0");
}

// The twelve triangles of a box given by its centre and size in `transform`'s local space, each wound so that
// its normal (right-handed) points out of the box: Recast walks on triangles whose normal points up.
void AddBox(const Transform& transform, const glm::vec3& center, const glm::vec3& size, std::vector<glm::vec3>& out,
            std::vector<int>& indices) {
  // out may already hold other colliders' vertices, so the box's indices start from here.
  const int first = static_cast<int>(out.size());
  const glm::vec3 half = size * 0.5f;
  // Bits 0, 1 and 2 of i choose the positive side on x, y and z: corner 5 is +x, -y, +z.
  // Transforming each corner separately carries rotation and scale into the result.
  for (int i = 0; i < 8; ++i) {
    const glm::vec3 corner(i & 1 ? half.x : -half.x, i & 2 ? half.y : -half.y, i & 4 ? half.z : -half.z);
    out.push_back(transform.TransformPoint(center + corner));
  }
  const glm::vec3 middle = transform.TransformPoint(center);
  // Each face as its four corners by index bits, in order round it.
  static constexpr int kFaces[6][4] = {{0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                       {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 5, 7, 6}};
  for (const auto& face : kFaces) {
    // Splits the face along the diagonal from its first to its third corner: {0, 2, 6, 4} gives 0,
    // 2, 6 and 0, 6, 4.
    for (const auto& tri :
         {std::array<int, 3>{face[0], face[1], face[2]}, std::array<int, 3>{face[0], face[2], face[3]}}) {
      int a = first + tri[0], b = first + tri[1], c = first + tri[2];
      // The winding is settled from the transformed points, so a mirroring scale is handled as
      // well. For the top face of an unrotated box, 2, 3, 7 has its normal pointing down while
      // outward points up; the dot product is negative, and the swap to 2, 7, 3 turns it up.
      const glm::vec3 normal = glm::cross(out[b] - out[a], out[c] - out[a]);
      const glm::vec3 outward = (out[a] + out[b] + out[c]) / 3.0f - middle;
      if (glm::dot(normal, outward) < 0.0f) std::swap(b, c);
      indices.insert(indices.end(), {a, b, c});
    }
  }
}

}  // namespace

const TypeInfo& NavMeshSurface::StaticType() {
  static const TypeInfo type = TypeInfo::Builder<NavMeshSurface>("NavMeshSurface")
                                   .Field("agentRadius", &NavMeshSurface::agentRadius)
                                   .Field("agentHeight", &NavMeshSurface::agentHeight)
                                   .Field("agentClimb", &NavMeshSurface::agentClimb)
                                   .Field("agentSlope", &NavMeshSurface::agentSlope)
                                   .Field("cellSize", &NavMeshSurface::cellSize)
                                   .Field("cellHeight", &NavMeshSurface::cellHeight)
                                   .Field("layerMask", &NavMeshSurface::layerMask)
                                   .Field("vertices", &NavMeshSurface::vertices)
                                   .Field("indices", &NavMeshSurface::indices)
                                   .Check(&CheckSurfaceValues)
                                   .Build();
  return type;
}

NavMeshSurface::NavMeshSurface() = default;
NavMeshSurface::~NavMeshSurface() = default;

NavMesh::Settings NavMeshSurface::Settings() const {
  NavMesh::Settings settings;
  settings.agentRadius = agentRadius;
  settings.agentHeight = agentHeight;
  settings.agentClimb = agentClimb;
  settings.agentSlope = agentSlope;
  settings.cellSize = cellSize;
  settings.cellHeight = cellHeight;
  return settings;
}

void NavMeshSurface::OnEnable() {
  // Registered before building, so a surface whose build throws can be in the list without a mesh;
  // the registry's search by bounds skips it.
  GetEngine().GetSystem<NavMeshRegistry>().Add(*this);
  if (!buildTried_) {
    // Set before the call so that a build that throws is not tried again at the next enabling. For
    // the same reason, colliders changed later are not picked up by switching the surface off and
    // on.
    buildTried_ = true;
    Build();
  }
}

void NavMeshSurface::OnDisable() { GetEngine().GetSystem<NavMeshRegistry>().Remove(*this); }

void NavMeshSurface::Build() {
  // Dropped first, so a failing build leaves no mesh instead of an outdated one. Pointers to the
  // old mesh are invalid from here.
  mesh_.reset();
  std::vector<glm::vec3> worldVertices;
  std::vector<int> worldIndices;
  // Either list being filled selects the given mesh. If only one is, the NavMesh constructor
  // throws: vertices alone make no triangles, and indices alone are out of range.
  if (!vertices.empty() || !indices.empty()) {
    const Transform& transform = GetTransform();
    worldVertices.reserve(vertices.size());
    for (const glm::vec3& v : vertices) worldVertices.push_back(transform.TransformPoint(v));
    worldIndices = indices;
  } else {
    CollectColliders(worldVertices, worldIndices);
    if (worldIndices.empty()) {
      throw InvalidOperationError(
          fmt::format("NavMeshSurface::Build(): {}: no static collider below it to walk on, and no mesh given",
                      OwnerDescription()));
    }
  }
  mesh_ = std::make_unique<NavMesh>(worldVertices, worldIndices, Settings(), OwnerDescription());
}

void NavMeshSurface::CollectColliders(std::vector<glm::vec3>& out, std::vector<int>& outIndices) const {
  std::vector<Collider*> colliders;
  GetSceneObject().GetComponentsInChildren(colliders);
  for (const Collider* collider : colliders) {
    // Leaves out what does not block or may move: triggers, disabled colliders, layers outside the
    // mask, and objects for which a Rigidbody is found. Shapes other than the four below add
    // nothing.
    if (collider->IsTrigger() || !collider->Enabled()) continue;
    const SceneObject& object = collider->GetSceneObject();
    if (!layerMask.Contains(object.Layer()) || object.GetComponentInParent<Rigidbody>() != nullptr) continue;
    const Transform& transform = object.GetTransform();
    if (const auto* box = dynamic_cast<const BoxCollider*>(collider)) {
      AddBox(transform, box->Center(), box->Size(), out, outIndices);
    } else if (const auto* mesh = dynamic_cast<const MeshCollider*>(collider)) {
      // Must be read before the vertices are added: with 8 already in out, the mesh's index 2
      // becomes 10.
      const int first = static_cast<int>(out.size());
      for (const glm::vec3& v : mesh->Vertices()) out.push_back(transform.TransformPoint(v));
      // The winding is kept as given, unlike in AddBox, so only triangles whose normal points up
      // can become floor.
      for (const int index : mesh->Indices()) outIndices.push_back(first + index);
    } else if (const auto* sphere = dynamic_cast<const SphereCollider*>(collider)) {
      // Stands in as its bounding cube: radius 0.5 gives sides of 1.
      AddBox(transform, sphere->Center(), glm::vec3(2.0f * sphere->Radius()), out, outIndices);
    } else if (const auto* capsule = dynamic_cast<const CapsuleCollider*>(collider)) {
      glm::vec3 size(2.0f * capsule->Radius());
      // The axis the capsule runs along gets its full height, but never less than the diameter:
      // radius 0.5 and height 2 along y give (1, 2, 1), and a height of 0.6 still gives 1.
      size[capsule->Direction()] = std::max(capsule->Height(), 2.0f * capsule->Radius());
      AddBox(transform, capsule->Center(), size, out, outIndices);
    }
  }
}

}  // namespace engine
