/*
 * Plays the whole game headless, mostly by sending pointer and text events to the EventSystem, and
 * checks what the screens, the player's heading, the parameters and the saved settings do in
 * answer. Each test opens a preference store in its own scratch folder, builds a HeadlessGame on
 * it and then alternates events with fixed-length frames. A tap is aimed by the element's place on
 * the screen, so a test also fails when something else lies over a button. The store is declared
 * before the game that uses it, so it is destroyed after it.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/MathUtils.h"
#include "engine/core/SceneObject.h"
#include "engine/data/AssetDatabase.h"
#include "engine/data/PreferenceStore.h"
#include "engine/data/Reflection.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "game/data/Inventory.h"
#include "game/data/LongVariable.h"
#include "game/data/Persistence.h"
#include "game/race/GameplayManager.h"
#include "game/race/HeadlessGame.h"
#include "game/race/RaceRunner.h"
#include "game/race/RegisterGameTypes.h"
#include "game/racers/HumanCharacter.h"
#include "game/ui/HapticManager.h"
#include "game/ui/InGameScreen.h"
#include "game/ui/InputHandler.h"
#include "game/ui/LoseScreen.h"
#include "game/ui/MainScreen.h"
#include "game/ui/NumberValue.h"
#include "game/ui/UIConfigurator.h"
#include "game/ui/UIManager.h"
#include "tests/engine/data/DataTestTypes.h"
#include "tests/game/race/RaceAssets.h"
#include "tests/support/ReportCapture.h"
#include "tests/support/ScratchFolder.h"

namespace game {
namespace {

// Corners 0 and 2 lie diagonally opposite, so their average is the centre: (40, 100) and (240,
// 200) give (140, 150). The element's object must have a RectTransform, since the result is
// dereferenced directly.
glm::vec2 Middle(const engine::Component& element) {
  const std::array<glm::vec3, 4> corners = element.GetComponent<engine::RectTransform>()->WorldCorners();
  return (glm::vec2(corners[0]) + glm::vec2(corners[2])) * 0.5f;
}

// The size is compared first, so front() is not reached when no screen is open.
bool OnlyScreen(const ScreenController* screen) {
  const UIManager& ui = *UIManager::Instance();
  return ui.OpenScreens().size() == 1 && ui.OpenScreens().front() == screen;
}

// Two headings can lie on either side of the wrap at 360 degrees, so callers must wrap their
// difference before comparing it.
float Heading(const HumanCharacter& player) {
  return engine::RotationToHeading(player.GetComponent<engine::Rigidbody>()->Rotation());
}

// The shipped game scene on a phone-sized screen (1080 x 1920), played only by pressing, dragging and lifting
// fingers at screen points through the EventSystem.
class GameUiTest : public testing::Test {
 protected:
  GameUiTest() {
    // The inventory is static and outlives a game, so it is emptied before and after each test to
    // keep amounts from leaking into the next one.
    Inventory::ClearAll();
    game::RegisterGameTypes(registry);
  }
  ~GameUiTest() override { Inventory::ClearAll(); }

  static engine::EventSystem& Events(HeadlessGame& game) { return game.Engine().GetSystem<engine::EventSystem>(); }
  // The point must hit the element's own object, or the tap is not sent. The ASSERT leaves only
  // this helper: the calling test goes on after the failure is recorded. Press and lift happen at
  // one point with no frame between them.
  static void Tap(HeadlessGame& game, const engine::Component& element) {
    const glm::vec2 at = Middle(element);
    ASSERT_EQ(Events(game).PressTargetAt(at), &element.GetSceneObject())
        << element.GetSceneObject().Name() << " at " << at.x << " " << at.y << " hit "
        << (Events(game).PressTargetAt(at) ? Events(game).PressTargetAt(at)->Name() : "none");
    Events(game).PointerDown(0, at);
    Events(game).PointerUp(0, at);
  }
  // Stepping by the fixed delta makes the simulated time depend on the count alone, not on the
  // speed of the machine.
  static void Frames(HeadlessGame& game, int count) {
    for (int i = 0; i < count; ++i) game.Engine().RunFrame(game.Engine().FixedDeltaTime());
  }

  testsupport::ReportCapture reports;
  testsupport::ScratchFolder prefs;
  // Must stay above the asset database, which takes the registry when it is constructed. The game
  // types are added later, in the constructor's body, still before a test builds a game.
  engine::TypeRegistry registry;
  engine::AssetDatabase assets{JETSTACK_SOURCE_ASSETS, registry};
};

TEST_F(GameUiTest, TheStartButtonStartsARaceADragSteersAndTheContinueButtonGoesBack) {
  engine::PreferenceStore store(prefs.Path() / "prefs.json");
  HeadlessGame game(assets, store, 0);
  GameplayManager& manager = game.Gameplay();
  UIManager& ui = *UIManager::Instance();
  ASSERT_TRUE(OnlyScreen(ui.mainScreen.Get()));
  EXPECT_EQ(ui.mainScreen->levelText->GetText(), "Level 1");

  Tap(game, *ui.mainScreen->startButton);
  ASSERT_TRUE(manager.Running());
  EXPECT_TRUE(OnlyScreen(ui.inGameScreen.Get()));

  // A drag of 300 pixels to the right asks for 300 x dragSensibility / 1920 degrees to the right of the heading at
  // the press.
  const HumanCharacter& player = *manager.player;
  Frames(game, 5);
  const float before = Heading(player);
  Events(game).PointerDown(0, {540, 640});
  Events(game).PointerMove(0, {840, 640});
  // The finger stays down while the racer turns towards the wanted heading.
  Frames(game, 50);
  const float wanted = 300.0f * player.dragSensibility / 1920.0f;
  // remainder brings the difference into -180 to 180: from 350 to 5 degrees it is -345, which
  // becomes 15. With a dragSensibility of 64 the wanted turn would be 300 x 64 / 1920 = 10
  // degrees.
  EXPECT_NEAR(std::remainder(Heading(player) - before, 360.0f), wanted, 0.5f);
  Events(game).PointerUp(0, {840, 640});

  // Off the course it falls: the race ends as a loss.
  for (int frame = 0; frame < 9000 && manager.Running(); ++frame) Frames(game, 1);
  // The loop above gives up after 9000 frames, so a race that does not end fails here instead of
  // hanging the test.
  ASSERT_FALSE(manager.Running());
  Frames(game, 5);
  ASSERT_TRUE(OnlyScreen(ui.loseScreen.Get()));

  Tap(game, *ui.loseScreen->continueButton);
  EXPECT_TRUE(OnlyScreen(ui.mainScreen.Get()));
  EXPECT_FALSE(manager.Running());
  Frames(game, 1);
  Tap(game, *ui.mainScreen->startButton);
  EXPECT_TRUE(manager.Running()) << "the next race starts from the same button";
}

TEST_F(GameUiTest, AnEditInTheParameterPanelSurvivesARestart) {
  {
    // The inner block destroys the first game and its store before the second store opens the same
    // file.
    engine::PreferenceStore store(prefs.Path() / "prefs.json");
    HeadlessGame game(assets, store, 0);
    UIConfigurator& panel = *UIConfigurator::Instance();
    Frames(game, 1);
    Tap(game, *panel.openButton);
    EXPECT_EQ(game.Engine().TimeScale(), 0.0) << "game time stands still while the panel is open";

    // Rows without a FloatValue are skipped. If no title matches, the pointer stays null and the
    // test stops before using it.
    engine::InputField* field = nullptr;
    for (engine::Transform* row : panel.propertiesContainer->GetTransform().Children()) {
      const FloatValue* value = row->GetSceneObject().GetComponent<FloatValue>();
      if (value != nullptr && value->title->GetText() == "View distance") field = value->inputField.Get();
    }
    ASSERT_NE(field, nullptr);
    Tap(game, *field);
    // Deleting and typing name no field, so the focus has to be right first: if the deletes went
    // elsewhere, this text would not become empty and the loop below would not end.
    ASSERT_EQ(Events(game).FocusedField(), field);
    while (!field->GetText().empty()) Events(game).DeleteBackward();
    Events(game).TextInput("80");
    Events(game).Submit();
    Tap(game, *panel.closeButton);
    EXPECT_EQ(game.Engine().TimeScale(), 1.0);
  }
  engine::PreferenceStore store(prefs.Path() / "prefs.json");
  HeadlessGame game(assets, store, 0);
  GameplayManager& manager = game.Gameplay();
  const engine::FieldInfo& viewDistance = *GameplayManager::StaticType().FindField("viewDistance");
  // Read before a frame has run or a race has started, so the saved value is already in place once
  // the game is built.
  EXPECT_EQ(viewDistance.Get<float>(manager), 80.0f);
  Tap(game, *UIManager::Instance()->mainScreen->startButton);
  EXPECT_EQ(manager.gameCamera->FarClipPlane(), 80.0f) << "the race uses it";
  EXPECT_TRUE(reports.lines.empty());
}

TEST_F(GameUiTest, TheMainScreenShowsTheCoinsAndItsVibrationSwitchSetsAndSavesTheFlag) {
  engine::PreferenceStore store(prefs.Path() / "prefs.json");
  HeadlessGame game(assets, store, 0);
  MainScreen& main = *UIManager::Instance()->mainScreen;
  main.coins->SetValue(42);
  EXPECT_EQ(main.coinsText->GetText(), "42");

  ASSERT_TRUE(HapticManager::Enabled());
  EXPECT_TRUE(main.vibrationToggle->IsOn());
  Tap(game, *main.vibrationToggle);
  EXPECT_FALSE(main.vibrationToggle->IsOn());
  EXPECT_FALSE(HapticManager::Enabled());
  // Looks into the saved record right after the tap, with no frame run in between.
  EXPECT_NE(store.GetString(Persistence::PreferenceKey).find(R"("vibrate":false)"), std::string::npos)
      << store.GetString(Persistence::PreferenceKey);
  Tap(game, *main.vibrationToggle);
  EXPECT_TRUE(HapticManager::Enabled());
  main.coins->SetValue(0);
}

TEST_F(GameUiTest, TheAutopilotHoldingTheJoystickWinsTheFirstLevel) {
  engine::PreferenceStore store(prefs.Path() / "prefs.json");
  // The last argument starts the game in joystick mode, which the next line confirms before
  // racing.
  HeadlessGame game(assets, store, 0, {}, true);
  ASSERT_TRUE(game.Gameplay().inputHandler->UseJoystick());
  RaceRunner::Settings settings;
  settings.autopilot = true;
  RaceRunner runner(game.Engine(), settings);
  int won = 0;
  // Each comparison adds 0 or 1, so a loss, a win and a loss give 1, which is enough. All three
  // races run in the same game.
  for (int race = 0; race < 3; ++race) won += runner.RunRace().outcome == RaceOutcome::Won;
  EXPECT_GE(won, 1);
  EXPECT_TRUE(game.Gameplay().inputHandler->UseJoystick()) << "every race starts in the mode the game began with";
}

}  // namespace
}  // namespace game
