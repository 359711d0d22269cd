/*
 * Checks that a mesh renderer gets the right mesh from its shape fields, whether they come from
 * JSON or from code, and that it enters and leaves the scene's list as it is switched on and off.
 * The first test follows a small template, with good and bad geometry in it, from file through
 * AssetDatabase and Instantiate to the finished components. The second sets the fields by hand,
 * calls Rebuild, and compares mesh pointers to see which shapes share one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/Engine.h"
#include "engine/data/AssetDatabase.h"
#include "engine/data/Instantiate.h"
#include "engine/data/Template.h"
#include "engine/data/TypeRegistry.h"
#include "engine/render/BlobShadow.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RegisterRenderTypes.h"
#include "engine/render/RenderScene.h"
#include "tests/support/ReportCapture.h"
#include "tests/support/ScratchFolder.h"

namespace engine {
namespace {

// Compares addresses, so it asks for this very component and not for one like it.
bool InScene(Engine& engine, const MeshRenderer& renderer) {
  const auto& list = engine.GetSystem<RenderScene>().Renderers();
  return std::find(list.begin(), list.end(), &renderer) != list.end();
}

TEST(MeshRendererTest, DesignerDataBuildsMeshesMaterialsAndShadowsAndBadTrianglesAreReported) {
  Engine engine;
  const testsupport::ScratchFolder scratch("jetstack-mesh");
  const std::filesystem::path& folder = scratch.Path();
  // An ofstream creates a file but not its folder, so the subfolder has to exist first. The
  // template names the material by its path from the database's root.
  std::filesystem::create_directories(folder / "materials");
  std::ofstream(folder / "materials" / "red.json") << R"({"type": "Material", "color": "#ff000080"})";
  std::ofstream(folder / "racer.json") << R"({"type": "Template", "root": {"name": "Racer", "components": [
    {"type": "MeshRenderer", "shape": "Capsule", "size": [1, 2, 1], "center": [0, 1, 0],
     "material": {"asset": "materials/red.json"}},
    {"type": "BlobShadow", "radius": 0.8, "opacity": 0.5, "maxHeight": 12, "layerMask": -5}],
    "children": [
      {"name": "Ramp", "components": [{"type": "MeshRenderer", "shape": "Triangles",
        "vertices": [[0, 0, 0], [0, 1, 1], [1, 0, 0]], "triangles": [0, 1, 2]}]},
      {"name": "Broken", "components": [{"type": "MeshRenderer", "shape": "Triangles",
        "vertices": [[0, 0, 0]], "triangles": [0, 0, 5]}]}]}})";
  TypeRegistry registry;
  RegisterDataTypes(registry);
  RegisterRenderTypes(registry);
  AssetDatabase database(folder, registry);
  // In place before Instantiate, which is when the broken child's triangles are reported.
  testsupport::ReportCapture reports;
  SceneObject& racer = Instantiate(database.Load<Template>("racer.json"));
  std::filesystem::remove_all(folder);

  const MeshRenderer& body = *racer.GetComponent<MeshRenderer>();
  EXPECT_EQ(body.shape, MeshRenderer::Shape::Capsule);
  EXPECT_EQ(body.center, glm::vec3(0, 1, 0));
  ASSERT_NE(body.material, nullptr);
  // The last byte of the colour is alpha: 0x80 is 128, so about 0.502.
  EXPECT_EQ(body.material->color, glm::vec4(1, 0, 0, 128.0f / 255.0f));
  ASSERT_NE(body.DrawnMesh(), nullptr);
  EXPECT_EQ(body.MeshScale(), glm::vec3(1)) << "a capsule's size is in its mesh";
  const BlobShadow& shadow = *racer.GetComponent<BlobShadow>();
  EXPECT_EQ(shadow.radius, 0.8f);
  EXPECT_EQ(shadow.maxHeight, 12.0f);
  EXPECT_EQ(engine.GetSystem<RenderScene>().Shadows().size(), 1u);

  // Not const like the others, because the end of the test switches it off and on.
  MeshRenderer& ramp = *racer.GetTransform().Find("Ramp")->GetSceneObject().GetComponent<MeshRenderer>();
  ASSERT_NE(ramp.DrawnMesh(), nullptr);
  EXPECT_EQ(ramp.DrawnMesh()->Indices().size(), 3u);
  const MeshRenderer& broken = *racer.GetTransform().Find("Broken")->GetSceneObject().GetComponent<MeshRenderer>();
  EXPECT_EQ(broken.DrawnMesh(), nullptr) << "bad triangles draw nothing";
  // One report in all: the good parts of the template stay silent, and the broken child doesn't
  // stop its siblings from being built.
  ASSERT_EQ(reports.lines.size(), 1u);
  // Index 2 is the place in the triangle list and 5 the value found there; with a single vertex
  // the valid range is 0..0.
  EXPECT_NE(reports.lines[0].find("Mesh::FromTriangles(): Broken (" + broken.TypeName() +
                                  "): index 2 is 5, not a vertex of 0..0"),
            std::string::npos)
      << reports.lines[0];

  // Switched off, it leaves the scene's list and its mesh goes; back on, both return.
  EXPECT_TRUE(InScene(engine, ramp));
  ramp.SetEnabled(false);
  EXPECT_FALSE(InScene(engine, ramp));
  EXPECT_EQ(ramp.DrawnMesh(), nullptr);
  ramp.SetEnabled(true);
  EXPECT_TRUE(InScene(engine, ramp));
  EXPECT_NE(ramp.DrawnMesh(), nullptr);
}

TEST(MeshRendererTest, ShapesOfOneKindShareAMeshSoTheyDrawInOneBatch) {
  Engine engine;
  struct Case {
    MeshRenderer::Shape shape;
    glm::vec3 sizeA, sizeB;
    bool shared;
  };
  const Case cases[] = {
      {MeshRenderer::Shape::Box, {1, 1, 1}, {3, 1, 2}, true},
      {MeshRenderer::Shape::Sphere, {1, 1, 1}, {2, 2, 2}, true},
      {MeshRenderer::Shape::Capsule, {1, 2, 1}, {1, 2, 1}, true},
      {MeshRenderer::Shape::Capsule, {1, 2, 1}, {1, 3, 1}, false},  // its caps stay round: a mesh per size
  };
  for (const Case& c : cases) {
    MeshRenderer* made[2];
    for (int i = 0; i < 2; ++i) {
      MeshRenderer& renderer = engine.CreateObject("piece").AddComponent<MeshRenderer>();
      renderer.shape = c.shape;
      renderer.size = i == 0 ? c.sizeA : c.sizeB;
      // The fields are plain data changed after the component was added, so the mesh has to be
      // rebuilt to follow them.
      renderer.Rebuild();
      made[i] = &renderer;
    }
    // Boxes of 1 x 1 x 1 and 3 x 1 x 2 can share one mesh because size comes in as a scale.
    // Stretching a capsule from height 2 to 3 that way would flatten or lengthen its caps, so
    // there the pointers must differ.
    EXPECT_EQ(made[0]->DrawnMesh() == made[1]->DrawnMesh(), c.shared) << static_cast<int>(c.shape);
  }
}

}  // namespace
}  // namespace engine
