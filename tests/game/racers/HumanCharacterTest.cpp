#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/anim/RegisterAnimTypes.h"
#include "engine/core/Engine.h"
#include "engine/core/MathUtils.h"
#include "engine/data/AssetDatabase.h"
#include "engine/data/Instantiate.h"
#include "engine/data/TypeRegistry.h"
#include "engine/physics/RegisterPhysicsTypes.h"
#include "engine/render/Screen.h"
#include "engine/ui/PointerEventData.h"
#include "game/level/RegisterLevelTypes.h"
#include "game/racers/HumanCharacter.h"
#include "game/racers/RegisterRacerTypes.h"
#include "tests/engine/data/DataTestTypes.h"
#include "tests/game/racers/RacerScene.h"
#include "tests/support/ScratchFolder.h"

namespace game {
namespace {

using racertest::AddRacer;

// Headings compared on the circle.
void ExpectHeading(float actual, float expected, float tolerance = 1e-3f) {
  EXPECT_NEAR(engine::DeltaAngle(expected, actual), 0.0f, tolerance) << "heading " << actual;
}

// The player's racer standing on a wide floor, heading 30, on a screen 1000 pixels high: a drag of 250 pixels asks
// for a quarter turn. Steps of 0.02 s turn it at most 3.6 degrees.
class HumanCharacterTest : public testing::Test {
 protected:
  HumanCharacterTest() {
    engine.GetSystem<engine::Screen>().SetSize(600, 1000);
    racertest::AddGround(engine, -50, 50);
    player.ResetState({0, 0, 0}, 30.0f);
  }
  void Steps(int n) {
    for (int i = 0; i < n; ++i) engine.RunFrame(racertest::kStep);
  }
  float Heading() const { return engine::RotationToHeading(player.GetComponent<engine::Rigidbody>()->Rotation()); }
  static engine::PointerEventData Drag(float dx, float dy) {
    engine::PointerEventData event;
    event.pressPosition = {300, 400};
    event.position = {300 + dx, 400 + dy};
    return event;
  }

  engine::Engine engine;
  racertest::RecordingGameplayManager& manager = racertest::AddManager(engine);
  HumanCharacter& player = AddRacer<HumanCharacter>(engine, "Player", {0, 0, 0});
};

struct DragCase {
  float dx, dy;   // pixels from the touch
  float turned;   // degrees from the heading at the touch it ends on
  float onFirst;  // degrees it turns in the first step: the shorter way
};

TEST_F(HumanCharacterTest, ADragAsksForTheHeadingAtTheTouchTurnedByItsHorizontalTravel) {
  const DragCase cases[] = {
      {250, 0, 90, 3.6f},                        // right by a quarter of the screen height: a quarter turn clockwise
      {-250, 300, -90, -3.6f},                   // vertical travel never steers
      {0, 500, 0, 0},          {1000, 0, 0, 0},  // a whole turn asks for the heading at the touch again
      {625, 0, 225, -3.6f},                      // more than half a turn goes the other way round
  };
  for (const DragCase& drag : cases) {
    SCOPED_TRACE(testing::Message() << "dx " << drag.dx << " dy " << drag.dy);
    player.ResetState({0, 0, 0}, 30.0f);
    player.OnPointerDown(Drag(0, 0));
    player.OnDrag(Drag(drag.dx, drag.dy));
    Steps(1);
    ExpectHeading(Heading(), 30 + drag.onFirst);
    Steps(60);
    ExpectHeading(Heading(), 30 + drag.turned);
  }
}

TEST_F(HumanCharacterTest, TheAskedHeadingDependsOnlyOnTheTravelSinceTheTouch) {
  player.OnPointerDown(Drag(0, 0));
  // A slow drag in many small events and back a little: where the finger is now is all that counts.
  for (float dx : {20.0f, 60.0f, 140.0f, 300.0f, 250.0f}) {
    player.OnDrag(Drag(dx, 0));
    Steps(2);
  }
  Steps(60);
  ExpectHeading(Heading(), 120);
  // Coming back to the touch asks for the heading at the touch again.
  player.OnDrag(Drag(0, 0));
  Steps(60);
  ExpectHeading(Heading(), 30);
  // A new touch starts from the heading then: 30 + 90 + 90.
  player.OnDrag(Drag(250, 0));
  Steps(60);
  player.OnPointerDown(Drag(0, 0));
  player.OnDrag(Drag(250, 0));
  Steps(60);
  ExpectHeading(Heading(), 210);
}

struct JoystickCase {
  float sensibility;  // deg/s
  float rotationSpeed;
  glm::vec2 deflection;
  float rate;  // deg/s it turns at
};

TEST_F(HumanCharacterTest, TheJoysticksSidewaysDeflectionTurnsAtARateCappedByRotationSpeed) {
  const JoystickCase cases[] = {
      {180, 180, {0.5f, 0}, 90},
      {360, 180, {0.5f, 0.8f}, 90},  // a higher sensibility does not turn faster; y does not
                                     // steer
      {90, 180, {1, 0}, 90},
      {180, 180, {-1, 0}, -180},
      {180, 90, {1, 0}, 90},
  };
  for (const JoystickCase& stick : cases) {
    SCOPED_TRACE(testing::Message() << stick.sensibility << " " << stick.rotationSpeed << " " << stick.deflection.x);
    player.ResetState({0, 0, 0}, 30.0f);
    player.joystickSensibility = stick.sensibility;
    player.rotationSpeed = stick.rotationSpeed;
    player.OnJoystickChanged(stick.deflection);
    Steps(1);
    ExpectHeading(Heading(), 30 + stick.rate * 0.02f, 1e-4f);  // reached within its step
    Steps(49);
    ExpectHeading(Heading(), 30 + stick.rate, 1e-2f);
  }
}

TEST_F(HumanCharacterTest, AJoystickAtRestKeepsATurnGoingAndALastDeflectionOutlivesAReset) {
  player.OnPointerDown(Drag(0, 0));
  player.OnDrag(Drag(250, 0));
  player.OnJoystickChanged({0, 1});
  Steps(50);
  ExpectHeading(Heading(), 120);

  player.OnJoystickChanged({0.5f, 0});
  player.ResetState({0, 0, 0}, 0.0f);
  Steps(50);
  ExpectHeading(Heading(), 90, 1e-2f);
  player.OnJoystickChanged({0, 0});
  Steps(10);
  ExpectHeading(Heading(), 90, 1e-2f);
}

TEST_F(HumanCharacterTest, ItRunsAlongTheHeadingItIsSteeredTo) {
  player.OnGameStart();
  player.OnJoystickChanged({1, 0});
  Steps(20);  // 30 + 72 degrees
  player.OnJoystickChanged({0, 0});
  Steps(2);
  const glm::vec3 velocity = player.GetComponent<engine::Rigidbody>()->Velocity();
  ExpectHeading(engine::DirectionHeading(velocity), 102, 1e-2f);
  EXPECT_NEAR(glm::length(glm::vec2(velocity.x, velocity.z)), player.runSpeed, 1e-3f);
}

TEST(HumanCharacterStepTest, SteeringStepsAllocateNothing) {
  engine::Engine engine;
  auto& steps = engine.CreateObject("Probe").AddComponent<racertest::PhysicsStepAllocations>();
  racertest::AddManager(engine);
  racertest::AddGround(engine, -50, 50);
  auto& player = AddRacer<HumanCharacter>(engine, "Player", {0, 0, 0});
  player.OnGameStart();
  engine.RunFrame(racertest::kStep);
  steps.Reset();
  engine::PointerEventData event;
  for (int i = 0; i < 100; ++i) {
    if (i % 20 == 0) player.OnPointerDown(event);
    event.position.x = static_cast<float>(i * 7 % 300);
    player.OnDrag(event);
    player.OnJoystickChanged({i % 3 == 0 ? 0.3f : 0.0f, 0});
    engine.RunFrame(racertest::kStep);
  }
  EXPECT_EQ(steps.Count(), 0u);
}

TEST(HumanCharacterDataTest, DesignerDataFillsItsOwnFieldsAndTheRacersBefore) {
  engine::TypeRegistry registry;
  engine::RegisterDataTypes(registry);
  engine::RegisterPhysicsTypes(registry);
  engine::RegisterAnimTypes(registry);
  RegisterLevelTypes(registry);
  RegisterRacerTypes(registry);
  testsupport::ScratchFolder assets;
  assets.Write("player.json", R"({"type": "Template", "root": {"name": "Player", "components": [
      {"type": "HumanCharacter", "dragSensibility": 200, "joystickSensibility": 90, "runSpeed": 7}]}})");
  engine::AssetDatabase database(assets.Path(), registry);
  engine::Engine engine;
  engine::SceneObject& object = engine::Instantiate(database.Load<engine::Template>("player.json"));
  const HumanCharacter& player = *object.GetComponent<HumanCharacter>();
  EXPECT_EQ(player.dragSensibility, 200.0f);
  EXPECT_EQ(player.joystickSensibility, 90.0f);
  EXPECT_EQ(player.runSpeed, 7.0f);
  EXPECT_EQ(player.flySpeed, 15.0f);
  const HumanCharacter defaults;
  EXPECT_EQ(defaults.dragSensibility, 360.0f);
  EXPECT_EQ(defaults.joystickSensibility, 180.0f);
}

}  // namespace
}  // namespace game
