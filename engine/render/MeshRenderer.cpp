/*
 * Turns a renderer's shape settings into the mesh it draws, and lists the renderer in the engine's
 * RenderScene while it is switched on. Boxes, spheres, cylinders and planes borrow a static mesh;
 * capsules and triangles are held through own_, and mesh_ points at whichever is current. OnEnable
 * registers and then builds, OnDisable undoes both, and code that changes the shape data in
 * between calls Rebuild itself.
 */
#include "engine/render/MeshRenderer.h"

#include <map>
#include <utility>

#include "engine/core/Engine.h"
#include "engine/data/EnumInfo.h"
#include "engine/data/TypeInfo.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderScene.h"

namespace engine {

namespace {

// Shared for the whole run: every box is the same box.
const Mesh& Shared(MeshRenderer::Shape shape) {
  static const Mesh box = Mesh::Box(), sphere = Mesh::Sphere(), cylinder = Mesh::Cylinder(), plane = Mesh::Plane();
  switch (shape) {
    case MeshRenderer::Shape::Sphere:
      return sphere;
    case MeshRenderer::Shape::Cylinder:
      return cylinder;
    case MeshRenderer::Shape::Plane:
      return plane;
    default:
      return box;
  }
}

// Capsules of one size share a mesh, so they draw in one batch; the mesh goes with its last renderer.
std::shared_ptr<const Mesh> SharedCapsule(float radius, float height) {
  static std::map<std::pair<float, float>, std::weak_ptr<const Mesh>> capsules;
  // A new size gets an empty slot, whose lock() fails just like an expired one, so both cases
  // build a mesh and refill the slot.
  std::weak_ptr<const Mesh>& slot = capsules[{radius, height}];
  if (std::shared_ptr<const Mesh> mesh = slot.lock()) return mesh;
  auto mesh = std::make_shared<const Mesh>(Mesh::Capsule(radius, height));
  slot = mesh;
  return mesh;
}

}  // namespace

const EnumInfo& ReflectEnum(MeshRenderer::Shape*) {
  // The numbers follow the order of Shape's enumerators, so a shape added there needs its entry
  // here.
  static const EnumInfo info{
      "MeshRenderer.Shape",
      {{"Box", 0}, {"Sphere", 1}, {"Cylinder", 2}, {"Capsule", 3}, {"Plane", 4}, {"Triangles", 5}}};
  return info;
}

const TypeInfo& MeshRenderer::StaticType() {
  static const TypeInfo type = TypeInfo::Builder<MeshRenderer>("MeshRenderer")
                                   .Field("shape", &MeshRenderer::shape)
                                   .Field("size", &MeshRenderer::size)
                                   .Field("center", &MeshRenderer::center)
                                   .Field("material", &MeshRenderer::material)
                                   .Field("seeThrough", &MeshRenderer::seeThrough)
                                   .Field("vertices", &MeshRenderer::vertices)
                                   .Field("triangles", &MeshRenderer::triangles)
                                   .Build();
  return type;
}

MeshRenderer::MeshRenderer() = default;
MeshRenderer::~MeshRenderer() = default;

// A capsule's mesh is already built to size; scaling it again would apply size twice and distort
// the round caps.
glm::vec3 MeshRenderer::MeshScale() const { return shape == Shape::Capsule ? glm::vec3(1.0f) : size; }

void MeshRenderer::Rebuild() {
  // Cleared first, so that if FromTriangles throws, mesh_ is null and not a pointer into a mesh
  // already let go.
  mesh_ = nullptr;
  own_.reset();
  switch (shape) {
    case Shape::Capsule:
      own_ = SharedCapsule(0.5f * size.x, size.y);
      mesh_ = own_.get();
      break;
    case Shape::Triangles:
      own_ = std::make_shared<const Mesh>(Mesh::FromTriangles(vertices, triangles, OwnerDescription().c_str()));
      mesh_ = own_.get();
      break;
    default:
      mesh_ = &Shared(shape);
      break;
  }
}

void MeshRenderer::OnEnable() {
  // Added before the build, so a renderer whose triangles throw is still listed; its null mesh is
  // skipped until a later Rebuild succeeds.
  GetEngine().GetSystem<RenderScene>().Add(*this);
  Rebuild();  // bad triangles throw: reported, and nothing is drawn
}

void MeshRenderer::OnDisable() {
  GetEngine().GetSystem<RenderScene>().Remove(*this);
  mesh_ = nullptr;
  own_.reset();
}

}  // namespace engine
