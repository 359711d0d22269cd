/*
 * Checks that physics components and settings written as JSON reach the engine with the right
 * values, and that bad values are refused wherever they could get in. Each test writes its asset
 * into a scratch folder, opens an AssetDatabase there with the shared type registry and loads it.
 * Bad component values are tried by two routes: loading throws an AssetError that names file,
 * component and field, while values written straight into the fields are reported once the object
 * becomes active. Settings are likewise checked both when loaded and when taken from an asset
 * built in code.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/Engine.h"
#include "engine/data/AssetDatabase.h"
#include "engine/data/DataReader.h"
#include "engine/data/Instantiate.h"
#include "engine/data/TypeInfo.h"
#include "engine/data/TypeRegistry.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/CapsuleCollider2D.h"
#include "engine/physics/PhysicsSettingsAsset.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RegisterPhysicsTypes.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "tests/support/ReportCapture.h"
#include "tests/support/ScratchFolder.h"

namespace engine {
namespace {

TypeRegistry& Registry() {
  // Built on the first call and then shared by the tests in this program, so the types are
  // registered only once.
  static TypeRegistry registry = [] {
    TypeRegistry made;
    RegisterDataTypes(made);
    RegisterPhysicsTypes(made);
    return made;
  }();
  return registry;
}

class PhysicsDataTest : public ::testing::Test {
 protected:
  // The stream is a temporary that closes at the end of the statement, so the text is on disk
  // before a database reads it.
  void Write(const std::string& name, const std::string& text) { std::ofstream(folder / name) << text; }

  testsupport::ScratchFolder scratch{"jetstack-physics"};
  // Initialised from scratch, so it has to be declared after it.
  const std::filesystem::path folder = scratch.Path();
  Engine engine;
};

TEST_F(PhysicsDataTest, ARacerTemplateMakesAColliderAndABodyThatFall) {
  Write("racer.json", R"({"type": "Template", "root": {
    "name": "Racer", "position": [0, 10, 0], "layer": 3,
    "components": [
      {"type": "CapsuleCollider", "radius": 0.4, "height": 1.8, "center": [0, 0.9, 0], "friction": 0},
      {"type": "Rigidbody", "mass": 2, "constraints": ["FreezeRotation", "FreezePositionX"]},
      {"type": "CapsuleCollider2D", "size": [1, 2], "direction": "Horizontal"}]}})");
  AssetDatabase database(folder, Registry());
  SceneObject& racer = Instantiate(database.Load<Template>("racer.json"));
  auto* capsule = racer.GetComponent<CapsuleCollider>();
  auto* body = racer.GetComponent<Rigidbody>();
  ASSERT_NE(capsule, nullptr);
  ASSERT_NE(body, nullptr);
  EXPECT_FLOAT_EQ(capsule->Radius(), 0.4f);
  EXPECT_FLOAT_EQ(capsule->Height(), 1.8f);
  EXPECT_FLOAT_EQ(capsule->Friction(), 0.0f);
  EXPECT_EQ(body->Mass(), 2.0f);
  // The two names in the JSON array are combined into one set of flags.
  EXPECT_EQ(body->Constraints(), RigidbodyConstraints::FreezeRotation | RigidbodyConstraints::FreezePositionX);
  EXPECT_EQ(racer.GetComponent<CapsuleCollider2D>()->Direction(), CapsuleCollider2D::CapsuleDirection::Horizontal);
  EXPECT_TRUE(body->InWorld());
  // The 3D capsule's centre alone decides this; the 2D capsule on the same object has no part in
  // it.
  EXPECT_EQ(body->CenterOfMass(), glm::vec3(0, 0.9f, 0));
  for (int i = 0; i < 50; ++i) engine.RunFrame(0.02);
  // Fifty frames of 0.02 make one second, in which the racer has to fall more than 4 units from
  // its start at y = 10.
  EXPECT_LT(racer.GetTransform().Position().y, 6.0f);
}

TEST_F(PhysicsDataTest, BadDesignerValuesAreReportedAndKeepTheColliderOutOfTheWorld) {
  Write("bad.json", R"({"type": "Template", "root": {
    "name": "Bad", "components": [{"type": "SphereCollider", "radius": -1}]}})");
  AssetDatabase database(folder, Registry());
  // Loading runs the same check as the switch-on step.
  try {
    database.Load<Template>("bad.json");
    // Reached only if loading did not throw.
    FAIL() << "loaded";
  } catch (const AssetError& error) {
    EXPECT_STREQ(error.what(),
                 "AssetDatabase::Load(): bad.json: root.components[0]: field 'radius': -1 is not a radius >= 0");
  }
  // A value written straight into the field, as designer data writes it, is refused when switched on.
  SceneObject& bad = engine.CreateObject("Bad");
  // Switched off before the component is added, so the switch-on step cannot run until the bad
  // value is in place.
  bad.SetActive(false);
  auto& sphere = bad.AddComponent<SphereCollider>();
  // Goes round SetRadius() and its check, which leaves the bad value to be found on activation.
  SphereCollider::StaticType().FindField("radius")->Set(sphere, -1.0f);
  // Created just before the activation, so it holds only what that step reports.
  testsupport::ReportCapture reports;
  bad.SetActive(true);
  // An ASSERT, because front() on an empty list would be undefined.
  ASSERT_EQ(reports.lines.size(), 1u);
  const std::string& reported = reports.lines.front();
  EXPECT_NE(reported.find("SphereCollider::SetRadius(): Bad (SphereCollider): -1 is not a radius >= 0"),
            std::string::npos)
      << reported;
  EXPECT_FALSE(bad.GetComponent<SphereCollider>()->InWorld());
  EXPECT_EQ(engine.GetSystem<PhysicsWorld>().StaticColliderCount(), 0u);
}

// One bad component together with the texts expected from both routes. The texts differ in their
// prefix: loading names the place in the file, switching on names the setter and the object.
struct BadValue {
  const char* label;
  const char* component;      // {"type": ..., fields}
  const char* loadProblem;    // what loading says after "root.components[0]: "
  const char* switchOnError;  // what the switch-on step throws for the same values
};

class BadValueTest : public PhysicsDataTest, public testing::WithParamInterface<BadValue> {};

// Loading and the switch-on step run the same check on each component's values, and word it alike.
TEST_P(BadValueTest, LoadingAndTheSwitchOnStepRefuseItAlike) {
  // Parsed once and used for both routes: dumped into the template for loading, and read key by
  // key into the fields further down.
  const nlohmann::json component = nlohmann::json::parse(GetParam().component);
  Write("bad.json", R"({"type": "Template", "root": {"name": "Bad", "components": [)" + component.dump() + "]}}");
  AssetDatabase database(folder, Registry());
  try {
    database.Load<Template>("bad.json");
    FAIL() << "loaded";
  } catch (const AssetError& error) {
    EXPECT_EQ(std::string(error.what()),
              std::string("AssetDatabase::Load(): bad.json: root.components[0]: ") + GetParam().loadProblem);
  }

  // The same values written straight into the fields, as designer data writes them, then switched on.
  struct NoReferences final : DataReader {
    // The cases hold only numbers and arrays of numbers, so there is no reference to resolve and
    // null will do.
    Object* ResolveSceneRef(const nlohmann::json&, const ValueCodec&) override { return nullptr; }
    Object* ResolveAssetRef(const nlohmann::json&, const ValueCodec&) override { return nullptr; }
  } reader;
  // The result is dereferenced at once, so the type named in a case has to be registered.
  const TypeInfo& type = *Registry().Find(component["type"].get<std::string>());
  SceneObject& bad = engine.CreateObject("Bad");
  bad.SetActive(false);
  std::unique_ptr<Object> made = type.Create();
  // Create() hands back an Object, while AddComponent() wants a Component. The cast holds because
  // each case names a component type, and release() passes the ownership on without a gap.
  auto& added = bad.AddComponent(std::unique_ptr<Component>(static_cast<Component*>(made.release())));
  for (auto it = component.begin(); it != component.end(); ++it) {
    // "type" names the class and is not a field. Any other key has to be a field of that type,
    // since the result of FindField() is used unchecked.
    if (it.key() != "type") type.FindField(it.key())->Read(it.value(), added, reader);
  }
  testsupport::ReportCapture reports;
  bad.SetActive(true);
  ASSERT_EQ(reports.lines.size(), 1u);
  // Searched for as a part, since the report may hold more text around the error.
  EXPECT_NE(reports.lines.front().find(GetParam().switchOnError), std::string::npos) << reports.lines.front();
}

// The label becomes the test's name, so it has to be unique and made of letters, digits and
// underscores. Zero is refused only for the mass; sizes, radii, heights and friction may be zero.
// Friction and restitution are checked by the base class, so the error names Collider and gives
// the actual type in brackets. "mesh_triangles" breaks two rules, as 4 is no multiple of 3 and
// there are no vertices to point at: loading lists both problems on separate lines, while the
// switch-on check looks for the first.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadValueTest,
    testing::Values(
        BadValue{"box_size", R"({"type": "BoxCollider", "size": [1, -2, 1]})",
                 "field 'size': (1, -2, 1) is not a size >= 0",
                 "BoxCollider::SetSize(): Bad (BoxCollider): (1, -2, 1) is not a size >= 0"},
        BadValue{"sphere_radius", R"({"type": "SphereCollider", "radius": -1})",
                 "field 'radius': -1 is not a radius >= 0",
                 "SphereCollider::SetRadius(): Bad (SphereCollider): -1 is not a radius >= 0"},
        BadValue{"capsule_height", R"({"type": "CapsuleCollider", "height": -3})",
                 "field 'height': -3 is not a height >= 0",
                 "CapsuleCollider::SetHeight(): Bad (CapsuleCollider): -3 is not a height >= 0"},
        BadValue{"capsule_direction", R"({"type": "CapsuleCollider", "direction": 3})",
                 "field 'direction': axis 3 is not 0, 1 or 2",
                 "CapsuleCollider::SetDirection(): Bad (CapsuleCollider): axis 3 is not 0, 1 or 2"},
        BadValue{"collider_friction", R"({"type": "SphereCollider", "friction": -0.5})",
                 "field 'friction': -0.5 is not a friction >= 0",
                 "Collider::SetFriction(): Bad (SphereCollider): -0.5 is not a friction >= 0"},
        BadValue{"collider_restitution", R"({"type": "BoxCollider", "restitution": 1.5})",
                 "field 'restitution': 1.5 is outside 0..1",
                 "Collider::SetRestitution(): Bad (BoxCollider): 1.5 is outside 0..1"},
        BadValue{"mesh_indices", R"({"type": "MeshCollider", "vertices": [[0, 0, 0], [1, 0, 0], [0, 0, 1]],
                                     "indices": [0, 1, -1]})",
                 "field 'indices': index 2 (-1) is outside the 3 vertices",
                 "MeshCollider::SetMesh(): Bad (MeshCollider): index 2 (-1) is outside the 3 vertices"},
        BadValue{"mesh_triangles", R"({"type": "MeshCollider", "indices": [0, 0, 0, 0]})",
                 "field 'indices': 4 indices do not make whole triangles\n"
                 "AssetDatabase::Load(): bad.json: root.components[0]: field 'indices': index 0 (0) is outside the 0 "
                 "vertices",
                 "MeshCollider::SetMesh(): Bad (MeshCollider): 4 indices do not make whole triangles"},
        BadValue{"body_mass", R"({"type": "Rigidbody", "mass": 0})", "field 'mass': 0 is not a mass > 0",
                 "Rigidbody::SetMass(): Bad (Rigidbody): 0 is not a mass > 0"},
        BadValue{"box2d_size", R"({"type": "BoxCollider2D", "size": [-1, 1]})",
                 "field 'size': (-1, 1) is not a size >= 0",
                 "BoxCollider2D::SetSize(): Bad (BoxCollider2D): (-1, 1) is not a size >= 0"},
        BadValue{"circle2d_radius", R"({"type": "CircleCollider2D", "radius": -4})",
                 "field 'radius': -4 is not a radius >= 0",
                 "CircleCollider2D::SetRadius(): Bad (CircleCollider2D): -4 is not a radius >= 0"},
        BadValue{"capsule2d_size", R"({"type": "CapsuleCollider2D", "size": [1, -1]})",
                 "field 'size': (1, -1) is not a size >= 0",
                 "CapsuleCollider2D::SetSize(): Bad (CapsuleCollider2D): (1, -1) is not a size >= 0"}),
    [](const testing::TestParamInfo<BadValue>& info) { return std::string(info.param.label); });

TEST_F(PhysicsDataTest, TheSettingsAssetGivesGravityAndTheMatrix) {
  std::string rows = "[-1";
  // A row with all bits set is -1. Taking out bit 5 (32) gives -33 and taking out bit 4 (16) gives
  // -17. Both rows have to change, because the matrix must be symmetric. With the opening entry
  // for layer 0 this makes 32 rows.
  for (int layer = 1; layer < 32; ++layer) rows += layer == 4 ? ", -33" : (layer == 5 ? ", -17" : ", -1");
  rows += "]";  // layer 4 lacks bit 5, layer 5 lacks bit 4
  Write("physics.json", R"({"type": "PhysicsSettingsAsset", "gravity": [0, -20, 0], "queriesHitTriggers": false,
    "layerCollisionMatrix": )" +
                            rows + "}");
  // -3 lacks bit 1, so layer 0 refuses layer 1, while row 1 is still -1 and accepts layer 0.
  Write("asymmetric.json", R"({"type": "PhysicsSettingsAsset", "layerCollisionMatrix": [-3, -1, -1, -1, -1, -1, -1,
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1]})");
  AssetDatabase database(folder, Registry());
  const PhysicsSettings settings = database.Load<PhysicsSettingsAsset>("physics.json")->Settings();
  EXPECT_EQ(settings.gravity, glm::vec3(0, -20, 0));
  EXPECT_FALSE(settings.queriesHitTriggers);
  EXPECT_FALSE(settings.LayersCollide(4, 5));
  // Layer 6 was left alone, so only the pair 4 and 5 is switched off.
  EXPECT_TRUE(settings.LayersCollide(4, 6));
  engine.GetSystem<PhysicsWorld>().SetSettings(settings);
  EXPECT_EQ(engine.GetSystem<PhysicsWorld>().Gravity().y, -20.0f);
  // Loading runs the settings' own check, field by field.
  try {
    database.Load<PhysicsSettingsAsset>("asymmetric.json");
    FAIL() << "loaded";
  } catch (const AssetError& error) {
    EXPECT_STREQ(error.what(),
                 "AssetDatabase::Load(): asymmetric.json: field 'layerCollisionMatrix': layers 0 and 1 disagree on "
                 "whether they collide");
  }
  // A matrix set in code is refused where the settings are taken.
  PhysicsSettingsAsset made;
  // The name is set because the error text expected below contains it.
  made.SetName("asymmetric");
  // The same one-sided change as in the file: row 0 drops layer 1, but row 1 keeps layer 0. The
  // assignment itself is not checked; the error comes from Settings().
  made.layerCollisionMatrix[0] = LayerMask{-3};
  try {
    made.Settings();
    FAIL() << "no error";
  } catch (const InvalidOperationError& error) {
    EXPECT_STREQ(error.what(),
                 "PhysicsSettingsAsset::Settings(): asymmetric: PhysicsSettings::Validate(): layerCollisionMatrix: "
                 "layers 0 and 1 disagree on whether they collide");
  }
}

}  // namespace
}  // namespace engine
