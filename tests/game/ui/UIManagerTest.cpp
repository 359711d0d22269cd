/*
 * Checks how the UI manager switches between the main, in-game, win and lose screens. The manager
 * keeps its open screens as a stack: a Show call or SetScreen makes one screen the sole open one,
 * while Push and Pop change the top alone. A logging component on each screen's object writes down
 * when it goes on and off, so the tests compare the order of visible changes and not just the
 * final state. Further tests cover destroyed screens, which manager is the registered one, and
 * loading the same setup from a scene file.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Errors.h"
#include "engine/data/AssetDatabase.h"
#include "engine/data/Instantiate.h"
#include "engine/data/Template.h"
#include "engine/data/TypeRegistry.h"
#include "game/ui/InGameScreen.h"
#include "game/ui/InputHandler.h"
#include "game/ui/LoseScreen.h"
#include "game/ui/MainScreen.h"
#include "game/ui/RegisterUiTypes.h"
#include "game/ui/UIJoystick.h"
#include "game/ui/UIManager.h"
#include "game/ui/WinScreen.h"
#include "tests/engine/data/DataTestTypes.h"
#include "tests/support/ReportCapture.h"
#include "tests/support/ScratchFolder.h"

namespace game {
namespace {

using engine::Engine;
using engine::Ref;
using Log = std::vector<std::string>;

// Writes "<object> on" and "<object> off" as its object is activated and deactivated: what a player sees.
class ActivationLog : public engine::Component {
 public:
  // Keeps a pointer to the fixture's log, which therefore has to outlive the object this component
  // sits on.
  explicit ActivationLog(Log& log) : log(&log) {}

 private:
  void OnEnable() override { log->push_back(GetSceneObject().Name() + " on"); }
  void OnDisable() override { log->push_back(GetSceneObject().Name() + " off"); }

  Log* log;
};

// A canvas with the four screens as the scene starts them (only the main screen active) and a manager wired to
// them. Frames of a quarter second; the in-game hint stays for 1 s and fades over 1 s.
class UIManagerTest : public testing::Test {
 protected:
  static constexpr double kFrame = 0.25;  // s

  // The screens come first because AddManager copies their pointers into the new manager. Clearing
  // the log at the end drops whatever the setup wrote, so each test starts from an empty one.
  UIManagerTest() {
    mainScreen = &AddScreen<MainScreen>("main", true);
    inGameScreen = &AddScreen<InGameScreen>("ingame", false);
    winScreen = &AddScreen<WinScreen>("win", false);
    loseScreen = &AddScreen<LoseScreen>("lose", false);
    manager = &AddManager("UI");
    log.clear();
  }

  // The active flag is set before the components are added, so a screen that starts inactive is
  // never switched on during setup. The order of the calls becomes the canvas order that Visible
  // reports.
  template <class S>
  S& AddScreen(const std::string& name, bool active) {
    engine::SceneObject& object = engine.CreateObject(name, &canvas.GetTransform());
    object.SetActive(active);
    object.AddComponent<ActivationLog>(log);
    return object.AddComponent<S>();
  }
  // Wires all managers to the same four screens, so a test can make a second one and watch it
  // drive the same objects.
  UIManager& AddManager(const std::string& name) {
    UIManager& made = engine.CreateObject(name).AddComponent<UIManager>();
    made.mainScreen = mainScreen;
    made.inGameScreen = inGameScreen;
    made.winScreen = winScreen;
    made.loseScreen = loseScreen;
    return made;
  }
  void Frames(int count) {
    for (int i = 0; i < count; ++i) engine.RunFrame(kFrame);
  }
  // Bottom of the stack first, as plain pointers that can be compared with the fixture's own.
  std::vector<const ScreenController*> Open() const {
    std::vector<const ScreenController*> open;
    for (const Ref<ScreenController>& screen : manager->OpenScreens()) open.push_back(screen.Get());
    return open;
  }
  // The screens whose objects are active, in canvas order.
  Log Visible() const {
    Log visible;
    for (const engine::Transform* child : canvas.GetTransform().Children()) {
      if (child->GetSceneObject().ActiveSelf()) visible.push_back(child->GetSceneObject().Name());
    }
    return visible;
  }
  // Empties the log as it returns it, so each comparison covers just the changes since the last
  // call.
  Log TakeLog() { return std::exchange(log, {}); }

  // The capture and the log stand before the engine and so outlive it: screens that write to the
  // log while the engine is torn down still find it.
  testsupport::ReportCapture reports;
  Log log;
  Engine engine;
  engine::SceneObject& canvas = engine.CreateObject("Canvas");
  MainScreen* mainScreen = nullptr;
  InGameScreen* inGameScreen = nullptr;
  WinScreen* winScreen = nullptr;
  LoseScreen* loseScreen = nullptr;
  UIManager* manager = nullptr;
};

// One row for each move of the race flow: the call, the screen it must leave open, and the log it
// must cause. The rows build on each other, as each starts from the screen the last one opened.
TEST_F(UIManagerTest, TheRaceFlowHidesTheOpenScreenBeforeShowingTheNextOne) {
  struct Step {
    void (*show)(UIManager&);
    const char* screen;
    Log changes;
  };
  const Step steps[] = {
      {[](UIManager& m) { m.ShowMainScreen(); }, "main", {}},  // already active in the scene: shown, nothing to see
      {[](UIManager& m) { m.ShowInGameScreen(); }, "ingame", {"main off", "ingame on"}},
      {[](UIManager& m) { m.ShowWinScreen(); }, "win", {"ingame off", "win on"}},
      {[](UIManager& m) { m.ShowMainScreen(); }, "main", {"win off", "main on"}},
      {[](UIManager& m) { m.ShowInGameScreen(); }, "ingame", {"main off", "ingame on"}},
      {[](UIManager& m) { m.ShowLoseScreen(); }, "lose", {"ingame off", "lose on"}},
      {[](UIManager& m) { m.ShowMainScreen(); }, "main", {"lose off", "main on"}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.screen);
    step.show(*manager);
    // The order within the log counts: going from the race to the win screen must give "ingame
    // off" before "win on", so two screens are never visible at once.
    EXPECT_EQ(TakeLog(), step.changes);
    EXPECT_EQ(Visible(), Log{step.screen});
    ASSERT_EQ(manager->OpenScreens().size(), 1u);
    EXPECT_EQ(manager->OpenScreens()[0]->GetSceneObject().Name(), step.screen);
  }
  EXPECT_TRUE(reports.lines.empty());
}

TEST_F(UIManagerTest, SetScreenHidesTheOthersTopDownAndLeavesAnOpenTargetAsItIs) {
  // Pushing does not hide what lies below, and the main screen is active already, so three pushes
  // log just two changes.
  manager->PushScreen(mainScreen);
  manager->PushScreen(inGameScreen);
  manager->PushScreen(winScreen);
  EXPECT_EQ(TakeLog(), (Log{"ingame on", "win on"}));
  // 1.5 s after the push: the hint stays at 1 up to and including the frame at 1 s, then drops to
  // 0.75 and 0.5.
  Frames(6);  // the hint is half faded
  ASSERT_EQ(inGameScreen->TutorialAlpha(), 0.5f);

  // The target lies in the middle of the stack: the win screen above it goes first, then the main
  // screen below it, and the target itself is neither hidden nor shown.
  manager->SetScreen(inGameScreen);
  EXPECT_EQ(TakeLog(), (Log{"win off", "main off"}));
  EXPECT_EQ(Open(), (std::vector<const ScreenController*>{inGameScreen}));
  EXPECT_EQ(inGameScreen->TutorialAlpha(), 0.5f) << "not shown again: the hint is not restarted";
  Frames(1);
  EXPECT_EQ(inGameScreen->TutorialAlpha(), 0.25f) << "its fade goes on";

  // Already the sole open screen, so this must change nothing; a second Show would put the hint
  // back to 1.
  manager->ShowInGameScreen();
  EXPECT_TRUE(TakeLog().empty());
  EXPECT_EQ(inGameScreen->TutorialAlpha(), 0.25f);

  manager->HideAllScreens();
  EXPECT_EQ(TakeLog(), Log{"ingame off"});
  EXPECT_TRUE(manager->OpenScreens().empty());
  EXPECT_TRUE(Visible().empty());
  manager->HideAllScreens();
  EXPECT_TRUE(TakeLog().empty());
  EXPECT_TRUE(reports.lines.empty());
}

TEST_F(UIManagerTest, ScreensOffTheStackAreNeverTouched) {
  // A scene that wrongly starts the win screen visible keeps it so: the manager only hides what it showed.
  winScreen->GetSceneObject().SetActive(true);
  // Throws away the entry that the line above caused.
  TakeLog();
  manager->ShowMainScreen();
  manager->ShowInGameScreen();
  EXPECT_EQ(TakeLog(), (Log{"main off", "ingame on"}));
  EXPECT_EQ(Visible(), (Log{"ingame", "win"}));
}

TEST_F(UIManagerTest, PushAndPopOnlyChangeTheTopAndIgnoreWhatIsNotThere) {
  // The main screen is active in the scene but was never opened through the manager, so the stack
  // is empty and neither call may hide it.
  manager->PopScreen();
  manager->PopScreenIfOnTop(mainScreen);
  EXPECT_EQ(Visible(), Log{"main"}) << "nothing to pop";

  manager->ShowMainScreen();
  manager->PushScreen(inGameScreen);
  manager->PushScreen(winScreen);
  TakeLog();
  // Pushing a screen that is already open neither moves it to the top nor adds it twice; the order
  // checked below is still that of the first pushes.
  manager->PushScreen(mainScreen);  // open below the top
  manager->PushScreen(winScreen);   // the top
  manager->PopScreenIfOnTop(inGameScreen);
  // A null screen is refused with an error, and the stack stays as it was.
  EXPECT_THROW(manager->PushScreen(nullptr), engine::NullReferenceError);
  EXPECT_TRUE(TakeLog().empty());
  EXPECT_EQ(Open(), (std::vector<const ScreenController*>{mainScreen, inGameScreen, winScreen}));

  manager->PopScreenIfOnTop(winScreen);
  manager->PopScreen();
  // The main screen never went off while it was covered, so uncovering it causes no entry.
  EXPECT_EQ(TakeLog(), (Log{"win off", "ingame off"})) << "the screen below is not shown again";
  EXPECT_EQ(Open(), (std::vector<const ScreenController*>{mainScreen}));
  EXPECT_EQ(Visible(), Log{"main"});
}

TEST_F(UIManagerTest, AnOpenScreenThatWasDestroyedIsDroppedAndTheFlowGoesOn) {
  manager->ShowMainScreen();
  manager->ShowWinScreen();
  engine.DestroyImmediate(winScreen->GetSceneObject());
  // Drops what the destruction itself may have logged, leaving the manager's own changes to be
  // compared.
  TakeLog();

  manager->ShowMainScreen();
  // The dead screen is still on the stack at this point; the manager must pass over it without an
  // error and without a "win off".
  EXPECT_EQ(TakeLog(), Log{"main on"});
  EXPECT_EQ(Open(), (std::vector<const ScreenController*>{mainScreen}));

  // The destroyed screen is the same as none: switching to it hides all.
  manager->ShowWinScreen();
  EXPECT_EQ(TakeLog(), Log{"main off"});
  EXPECT_TRUE(manager->OpenScreens().empty());
  // Pushing is stricter than switching: a destroyed screen gives an error here, and a different
  // one from the null screen's.
  EXPECT_THROW(manager->PushScreen(manager->winScreen), engine::MissingReferenceError);
  EXPECT_TRUE(reports.lines.empty());
}

TEST_F(UIManagerTest, TheFirstLiveManagerIsTheRegisteredOne) {
  EXPECT_EQ(UIManager::Instance().Get(), manager);
  UIManager& second = AddManager("UI 2");
  EXPECT_EQ(UIManager::Instance().Get(), manager) << "a second manager does not replace the first";
  // Each manager has a stack of its own, so the second opens and hides screens without being the
  // registered one.
  second.ShowMainScreen();
  second.ShowWinScreen();
  EXPECT_EQ(Visible(), Log{"win"}) << "and still works, unregistered";

  engine.DestroyImmediate(manager->GetSceneObject());
  // The second manager is still alive here, but it does not move up into the empty place.
  EXPECT_EQ(UIManager::Instance(), nullptr) << "a destroyed manager reads as none";
  engine.DestroyImmediate(second.GetSceneObject());
  UIManager& third = AddManager("UI 3");
  EXPECT_EQ(UIManager::Instance().Get(), &third) << "none live: the next one made registers";

  // Made inactive, a manager registers when its creation step runs, on its first activation.
  engine.DestroyImmediate(third.GetSceneObject());
  engine::SceneObject& later = engine.CreateObject("UI 4");
  // Switched off before the component is added, which holds back the creation step in which a
  // manager registers.
  later.SetActive(false);
  UIManager& fourth = later.AddComponent<UIManager>();
  EXPECT_EQ(UIManager::Instance(), nullptr);
  later.SetActive(true);
  EXPECT_EQ(UIManager::Instance().Get(), &fourth);
}

// Filled once, on first use, and then shared as a static, so it outlives the databases and engines
// that tests build on it.
engine::TypeRegistry& Registry() {
  static engine::TypeRegistry registry = [] {
    engine::TypeRegistry made;
    engine::RegisterDataTypes(made);
    RegisterUiTypes(made);
    return made;
  }();
  return registry;
}

TEST(UIDesignerDataTest, TheScreensTheManagerAndTheInputHandlerLoadFromAScene) {
  testsupport::ScratchFolder folder;
  // References name an object's id and the component wanted on it. The input handler points to a
  // joystick that comes later in the file, so references must not depend on the order of the
  // objects.
  folder.Write("scene.json", R"({"type": "Scene", "objects": [
      {"name": "Canvas", "children": [
        {"name": "Main", "id": "main", "components": [{"type": "MainScreen"}]},
        {"name": "InGame", "id": "ingame", "active": false,
         "components": [{"type": "InGameScreen", "tutorialFadeDelay": 2, "tutorialFadeDuration": 0.5}]},
        {"name": "Win", "id": "win", "active": false, "components": [{"type": "WinScreen"}]},
        {"name": "Lose", "id": "lose", "active": false, "components": [{"type": "LoseScreen"}]},
        {"name": "Input", "components": [{"type": "InputHandler",
                                          "joystick": {"ref": "joystick", "component": "UIJoystick"}}]},
        {"name": "Joystick", "id": "joystick", "active": false, "components": [{"type": "UIJoystick"}]}]},
      {"name": "UI", "components": [{"type": "UIManager", "mainScreen": {"ref": "main", "component": "MainScreen"},
          "inGameScreen": {"ref": "ingame", "component": "InGameScreen"},
          "winScreen": {"ref": "win", "component": "WinScreen"},
          "loseScreen": {"ref": "lose", "component": "LoseScreen"}}]}]})");
  // Kept out of the scene file, so that its failure can be tested without spoiling the load above
  // it.
  folder.Write("abstract.json", R"({"type": "Template", "root": {"components": [{"type": "ScreenController"}]}})");
  engine::AssetDatabase database(folder.Path(), Registry());
  Engine engine;
  engine::LoadScene(engine, database.Load<engine::Template>("scene.json"));
  engine.RunFrame(0.25);

  const Ref<UIManager> manager = UIManager::Instance();
  // Checked first because the lines below go through the manager and its in-game screen; a null
  // would crash the test instead of failing it.
  ASSERT_NE(manager, nullptr);
  ASSERT_NE(manager->inGameScreen, nullptr);
  // Values from the scene file, which shows that the manager's reference leads to the loaded
  // screen.
  EXPECT_EQ(manager->inGameScreen->tutorialFadeDelay, 2.0f);
  EXPECT_EQ(manager->inGameScreen->tutorialFadeDuration, 0.5f);
  manager->ShowMainScreen();
  manager->ShowInGameScreen();
  EXPECT_TRUE(manager->inGameScreen->GetSceneObject().ActiveSelf());
  EXPECT_FALSE(manager->mainScreen->GetSceneObject().ActiveSelf());
  manager->ShowLoseScreen();
  EXPECT_TRUE(manager->loseScreen->GetSceneObject().ActiveSelf());
  EXPECT_EQ(manager->winScreen->GetSceneObject().Name(), "Win");

  // By name: the helper host, linked in with the screens' buttons, is a root made before the scene's.
  const engine::Transform* canvas = nullptr;
  for (const engine::Transform* root : engine.Roots()) {
    if (root->GetSceneObject().Name() == "Canvas") canvas = root;
  }
  ASSERT_NE(canvas, nullptr);
  const InputHandler* input = canvas->Find("Input")->GetSceneObject().GetComponent<InputHandler>();
  ASSERT_NE(input, nullptr);
  // False because the file makes the joystick inactive. It also proves the reference was resolved,
  // since asking without a joystick throws.
  EXPECT_FALSE(input->UseJoystick());

  // The base of the screens is only named, never made.
  try {
    // The error must come while the template is loaded, before anything is created from it.
    database.Load<engine::Template>("abstract.json");
    ADD_FAILURE() << "loaded";
  } catch (const engine::AssetError& error) {
    EXPECT_THAT(error.what(), testing::HasSubstr("'ScreenController' is not a component type that can be created"));
  }
}

}  // namespace
}  // namespace game
