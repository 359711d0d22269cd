/*
 * Checks that layer pairs are switched off in both directions at once, that layers outside 0 to 31
 * are refused, and that a world validates new settings before adopting them.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/physics/PhysicsSettings.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {
namespace {

TEST(PhysicsSettingsTest, EveryPairCollidesUntilSetApartAndTheMatrixStaysSymmetric) {
  PhysicsSettings settings;
  EXPECT_TRUE(settings.LayersCollide(0, 31));
  settings.SetLayersCollide(3, 9, false);
  EXPECT_FALSE(settings.LayersCollide(3, 9));
  EXPECT_FALSE(settings.LayersCollide(9, 3));
  // The 2D matrix is separate, so a change to the 3D one leaves it alone.
  EXPECT_TRUE(settings.LayersCollide2D(3, 9));
  EXPECT_NO_THROW(settings.Validate());
}

TEST(PhysicsSettingsTest, LayersOutsideTheRangeAreRefused) {
  PhysicsSettings settings;
  try {
    settings.SetLayersCollide(32, 0, false);
    FAIL() << "no error";
  } catch (const IndexOutOfRangeError& error) {
    EXPECT_STREQ(error.what(), "PhysicsSettings::SetLayersCollide(): layer 32 is outside 0..31");
  }
  EXPECT_THROW(settings.LayersCollide2D(0, -1), IndexOutOfRangeError);
}

TEST(PhysicsSettingsTest, AWorldRefusesBadSettingsAndKeepsItsOwn) {
  Engine engine;
  PhysicsWorld& world = engine.GetSystem<PhysicsWorld>();
  PhysicsSettings asymmetric;
  // Clears bit 6 in row 4 but leaves bit 4 set in row 6, so the two rows contradict each other.
  asymmetric.layerCollisionMatrix[4] &= ~(1u << 6);
  try {
    world.SetSettings(asymmetric);
    FAIL() << "no error";
  } catch (const InvalidOperationError& error) {
    EXPECT_STREQ(error.what(),
                 "PhysicsSettings::Validate(): layerCollisionMatrix: layers 4 and 6 disagree on whether they collide");
  }
  PhysicsSettings falling;
  falling.gravity.y = NAN;
  EXPECT_THROW(world.SetSettings(falling), InvalidOperationError);
  // Both refused settings left no trace: the pair still collides and gravity keeps its default.
  EXPECT_TRUE(world.Settings().LayersCollide(4, 6));
  EXPECT_FLOAT_EQ(world.Gravity().y, -9.81f);
}

}  // namespace
}  // namespace engine
