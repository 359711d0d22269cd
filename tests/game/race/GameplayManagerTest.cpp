#include <gtest/gtest.h>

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

namespace game {
namespace {

using engine::SceneObject;

TEST(GameplayManagerTest, TheFirstManagerRegistersAndASecondStaysUnregisteredUntilTheFirstGoes) {
  engine::Engine engine;
  EXPECT_EQ(GameplayManager::Instance(), nullptr);
  auto& first = engine.CreateObject("Gameplay").AddComponent<GameplayManager>();
  EXPECT_EQ(GameplayManager::Instance(), &first);
  EXPECT_FALSE(first.preventLosing);
  EXPECT_EQ(first.fuelUnitDuration, 1.0f);
  EXPECT_EQ(first.CurrentCourse(), nullptr);

  SceneObject& secondObject = engine.CreateObject("Gameplay 2");
  secondObject.AddComponent<GameplayManager>();
  EXPECT_EQ(GameplayManager::Instance(), &first);
  engine.DestroyImmediate(secondObject);  // the unregistered one's destruction leaves the registration alone
  EXPECT_EQ(GameplayManager::Instance(), &first);

  engine.Destroy(first.GetSceneObject());
  engine.RunFrame(0.02);
  EXPECT_EQ(GameplayManager::Instance(), nullptr);
  // A manager made after the first one went takes its place.
  auto& third = engine.CreateObject("Gameplay 3").AddComponent<GameplayManager>();
  EXPECT_EQ(GameplayManager::Instance(), &third);
}

TEST(GameplayManagerTest, DesignerDataFillsTheFieldsAndRefusesAUnitThatIsNotPositive) {
  engine::TypeRegistry registry;
  engine::RegisterDataTypes(registry);
  RegisterRaceTypes(registry);
  datatest::ScratchFolder assets;
  assets.Write("scene.json", R"({"type": "Scene", "objects": [{"name": "Gameplay",
      "components": [{"type": "GameplayManager", "preventLosing": true, "fuelUnitDuration": 0.5}]}]})");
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
    database.Load<engine::Template>("bad.json");
    FAIL() << "loaded";
  } catch (const engine::AssetError& error) {
    EXPECT_STREQ(error.what(),
                 "AssetDatabase::Load(): bad.json: objects[0].components[0]: field 'fuelUnitDuration': 0 is not a "
                 "duration > 0");
  }

  // The parameter editor's rows, in declaration order.
  const auto& fields = GameplayManager::StaticType().Fields();
  ASSERT_EQ(fields.size(), 2u);
  EXPECT_EQ(fields[0].Name(), "preventLosing");
  EXPECT_EQ(fields[0].FindMarker<engine::BoolFromConfiguratorAttribute>()->Name, "Prevent losing");
  EXPECT_EQ(fields[1].Name(), "fuelUnitDuration");
  EXPECT_EQ(fields[1].FindMarker<engine::FloatFromConfiguratorAttribute>()->Name, "Fuel duration per unit");
}

}  // namespace
}  // namespace game
