#pragma once

#include <glm/vec3.hpp>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {

class Material;
class Mesh;
class TypeInfo;
struct EnumInfo;

// Draws a shape in a material at its object. Procedural shapes are one unit across before `size` scales them;
// a capsule is `size.x` across and `size.y` end to end with round caps; triangles come from designer data in the
// object's axes, also scaled by `size`. `center` offsets the shape from the object's pivot (a racer's feet).
// Without a material it draws in opaque white.
//
// Designer data:
//   {"type": "MeshRenderer", "shape": "Box", "size": [2, 1, 2], "center": [0, 0.5, 0],
//    "material": {"asset": "materials/red.json"}}
//   {"type": "MeshRenderer", "shape": "Triangles", "vertices": [[0,0,0], [0,0,1], [1,0,0]], "triangles": [0, 1, 2]}
// shape: "Box", "Sphere", "Cylinder", "Capsule", "Plane" or "Triangles". Triangles face where (b - a) x (c - a)
// points; bad triangle data is reported when the renderer is switched on and it then draws nothing.
//
// "seeThrough": true draws it a second time where something nearer hides it, as a faint ghost of itself, so the
// player's racer stays in sight behind others.
//
// While active and enabled it is in its engine's RenderScene. A body under a dynamic Rigidbody is drawn between its
// last two physics poses.
class MeshRenderer : public Component {
 public:
  enum class Shape { Box, Sphere, Cylinder, Capsule, Plane, Triangles };

  static const TypeInfo& StaticType();
  MeshRenderer();
  ~MeshRenderer() override;

  Shape shape = Shape::Box;
  glm::vec3 size{1.0f};    // world units before the transform's scale
  glm::vec3 center{0.0f};  // offset in the object's axes
  Ref<Material> material;
  bool seeThrough = false;          // also drawn, faint, where hidden
  std::vector<glm::vec3> vertices;  // Triangles only
  std::vector<int> triangles;       // three vertex indices each

  // The mesh drawn and the scale it is drawn at; nullptr while there is none (switched off, bad triangles).
  const Mesh* DrawnMesh() const { return mesh_; }
  glm::vec3 MeshScale() const;
  // Rebuilds the mesh after shape, size, vertices or triangles changed in code.
  void Rebuild();

 private:
  friend class RenderScene;
  void OnEnable() override;
  void OnDisable() override;

  const Mesh* mesh_ = nullptr;
  std::shared_ptr<const Mesh> own_;  // capsules (shared by size) and triangles; other shapes share one mesh each
  int sceneIndex_ = -1;              // slot in the RenderScene
};

const EnumInfo& ReflectEnum(MeshRenderer::Shape*);

}  // namespace engine
