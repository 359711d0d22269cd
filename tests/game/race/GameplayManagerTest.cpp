/*
 * Checks which GameplayManager the static Instance() names as managers are added and destroyed,
 * and how designer data reaches a manager's fields. The first test adds components to an engine
 * directly; the second goes through a type registry, JSON files in a scratch folder, an asset
 * database and a loaded scene. It then walks the reflected field list, which needs neither engine
 * nor assets, to pin down the parameter editor's rows. Instance() is shared by the whole process,
 * so the first test begins by checking that no manager is registered.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "engine/core/Engine.h"
#include "engine/data/AssetDatabase.h"
#include "engine/data/AssetError.h"
#include "engine/data/ConfiguratorAttribute.h"
#include "engine/data/Instantiate.h"
#include "engine/data/TypeInfo.h"
#include "engine/data/TypeRegistry.h"
#include "game/race/GameplayManager.h"
#include "game/race/RegisterRaceTypes.h"
#include "tests/engine/data/DataTestTypes.h"
#include "tests/support/ReportCapture.h"
#include "tests/support/ScratchFolder.h"

namespace game {
namespace {

using engine::SceneObject;

TEST(GameplayManagerTest, TheFirstManagerRegistersAndASecondStaysUnregisteredUntilTheFirstGoes) {
  testsupport::ReportCapture reports;  // a manager without its scene fails its first frame; not what counts here
  engine::Engine engine;
  EXPECT_EQ(GameplayManager::Instance(), nullptr);
  auto& first = engine.CreateObject("Gameplay").AddComponent<GameplayManager>();
  // No frame has run yet, so registration has to happen while AddComponent() is creating the
  // component.
  EXPECT_EQ(GameplayManager::Instance(), &first);
  EXPECT_FALSE(first.preventLosing);
  EXPECT_EQ(first.fuelUnitDuration, 1.0f);
  EXPECT_EQ(first.CurrentCourse(), nullptr);

  SceneObject& secondObject = engine.CreateObject("Gameplay 2");
  secondObject.AddComponent<GameplayManager>();
  EXPECT_EQ(GameplayManager::Instance(), &first);
  engine.DestroyImmediate(secondObject);  // the unregistered one's destruction leaves the registration alone
  EXPECT_EQ(GameplayManager::Instance(), &first);

  // Destroy() is given a frame to take effect before the check, where DestroyImmediate() above is
  // checked straight after the call.
  engine.Destroy(first.GetSceneObject());
  engine.RunFrame(0.02);
  EXPECT_EQ(GameplayManager::Instance(), nullptr);
  // A manager made after the first one went takes its place.
  auto& third = engine.CreateObject("Gameplay 3").AddComponent<GameplayManager>();
  EXPECT_EQ(GameplayManager::Instance(), &third);
}

TEST(GameplayManagerTest, DesignerDataFillsTheFieldsAndRefusesAUnitThatIsNotPositive) {
  testsupport::ReportCapture reports;  // a manager without its scene fails its first frame; not what counts here
  engine::TypeRegistry registry;
  engine::RegisterDataTypes(registry);
  RegisterRaceTypes(registry);
  testsupport::ScratchFolder assets;
  assets.Write("scene.json", R"({"type": "Scene", "objects": [{"name": "Gameplay",
      "components": [{"type": "GameplayManager", "preventLosing": true, "fuelUnitDuration": 0.5}]}]})");
  // Zero is the boundary value: the rule is strictly greater than 0, so it has to be refused just
  // as a negative number would be.
  assets.Write("bad.json", R"({"type": "Scene", "objects": [{"name": "Gameplay",
      "components": [{"type": "GameplayManager", "fuelUnitDuration": 0}]}]})");
  engine::AssetDatabase database(assets.Path(), registry);
  engine::Engine engine;
  engine::LoadScene(engine, database.Load<engine::Template>("scene.json"));
  engine.RunFrame(0.02);
  const GameplayManager& manager = *GameplayManager::Instance();
  EXPECT_TRUE(manager.preventLosing);
  EXPECT_EQ(manager.fuelUnitDuration, 0.5f);

  try {
    // The template is refused on loading, before any scene is built from it. The expected message
    // names the file, the path to the component and the field, so a designer can find the bad
    // value.
    database.Load<engine::Template>("bad.json");
    FAIL() << "loaded";
  } catch (const engine::AssetError& error) {
    EXPECT_STREQ(error.what(),
                 "AssetDatabase::Load(): bad.json: objects[0].components[0]: field 'fuelUnitDuration': 0 is not a "
                 "duration > 0");
  }

  // The parameter editor's rows, in declaration order, then the scene's references.
  struct Row {
    const char* field;
    const char* kind;
    const char* label;
  };
  // An empty kind marks a scene reference, a field that must carry no configurator marker. The
  // order matters, because row i is compared with field i.
  const Row rows[] = {
      {"forceLevel", "int", "Force level (0 to not force)"},
      {"preventLosing", "bool", "Prevent losing"},
      {"cameraOffset", "vector3", "Camera offset"},
      {"cameraRotation", "vector3", "Camera rotation"},
      {"viewDistance", "float", "View distance"},
      {"useJoystick", "bool", "Joystick"},
      {"playerRotationSpeed", "float", "Player turn speed"},
      {"playerRunSpeed", "float", "Player run speed"},
      {"playerFlySpeed", "float", "Player fly speed"},
      {"playerDragSensibility", "float", "Player drag sensibility"},
      {"playerJoystickSensibility", "float", "Player joystick sensibility"},
      {"fuelUnitDuration", "float", "Fuel duration per unit"},
      {"gameCamera", "", ""},
      {"inputHandler", "", ""},
      {"player", "", ""},
  };
  const auto& fields = GameplayManager::StaticType().Fields();
  // ASSERT rather than EXPECT: with differing sizes the loop below could read past the end of
  // rows.
  ASSERT_EQ(fields.size(), std::size(rows));
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const Row& row = rows[i];
    SCOPED_TRACE(row.field);
    EXPECT_EQ(fields[i].Name(), row.field);
    const engine::ConfiguratorAttribute* marker = nullptr;
    const std::string kind = row.kind;
    // The lookup asks for the marker type that belongs to the row's kind, so a float field marked
    // as an int leaves marker null and fails below.
    if (kind == "int") marker = fields[i].FindMarker<engine::IntFromConfiguratorAttribute>();
    if (kind == "bool") marker = fields[i].FindMarker<engine::BoolFromConfiguratorAttribute>();
    if (kind == "float") marker = fields[i].FindMarker<engine::FloatFromConfiguratorAttribute>();
    if (kind == "vector3") marker = fields[i].FindMarker<engine::Vector3FromConfiguratorAttribute>();
    if (kind.empty()) {
      // Asking for the base type covers the four derived kinds in one lookup.
      EXPECT_EQ(fields[i].FindMarker<engine::ConfiguratorAttribute>(), nullptr);
    } else {
      ASSERT_NE(marker, nullptr);
      EXPECT_EQ(marker->Name, row.label);
    }
  }
}

}  // namespace
}  // namespace game
