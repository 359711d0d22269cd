/*
 * Drives the gameplay manager through resets, starts, reports of finish and fall, segment changes
 * and race ends, in a scene made in code and not loaded from assets. The tests call the manager
 * directly, then compare the segment names built, the open screen, the saved text and the racer's
 * heading. The level number lives in the main manager, and the segments are picked from it by a
 * seeded draw, so the expected names come from the same level settings under the same seed. Tasks
 * that stand for animations are completed by hand, which lets a test look at the state before and
 * after.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/MathUtils.h"
#include "engine/core/Random.h"
#include "engine/data/AssetDatabase.h"
#include "engine/data/PreferenceStore.h"
#include "engine/data/Template.h"
#include "engine/data/TypeRegistry.h"
#include "engine/render/Camera.h"
#include "engine/tasks/TaskCompletionSource.h"
#include "engine/ui/PointerEventData.h"
#include "game/data/Inventory.h"
#include "game/data/LongVariable.h"
#include "game/data/Persistence.h"
#include "game/level/Course.h"
#include "game/level/GameSettings.h"
#include "game/level/ItemSettings.h"
#include "game/level/LevelSettings.h"
#include "game/level/RegisterLevelTypes.h"
#include "game/race/GameplayManager.h"
#include "game/race/MainManager.h"
#include "game/racers/HumanCharacter.h"
#include "game/ui/HapticManager.h"
#include "game/ui/InGameScreen.h"
#include "game/ui/InputHandler.h"
#include "game/ui/LoseScreen.h"
#include "game/ui/MainScreen.h"
#include "game/ui/UIJoystick.h"
#include "game/ui/UIManager.h"
#include "game/ui/WinScreen.h"
#include "tests/engine/data/DataTestTypes.h"
#include "tests/game/racers/RacerScene.h"
#include "tests/support/ReportCapture.h"
#include "tests/support/ScratchFolder.h"

namespace game {
namespace {

using engine::Ref;
using engine::SceneObject;
using racertest::kStep;

constexpr int kTemplates = 5;  // segment templates "S0" … "S4", "S<i>" stored at x = 100 i, each with a course

// The game scene built in code: the application manager with a one-kind level list over the five templates, the
// screens, the input handler, the race camera behind the player's racer on a long ground, and the gameplay
// manager. The first frame has run (the first reset, at the saved level 0).
class GameplayFlowTest : public testing::Test {
 protected:
  explicit GameplayFlowTest(int segmentsNumber = 3) {
    Inventory::ClearAll();
    // The saved texts the tests compare hold "vibrate":true, so the switch is set here and does
    // not depend on what ran earlier in the process.
    HapticManager::SetEnabled(true);
    Persistence::SetPreferenceStore(&store);
    engine::RegisterDataTypes(registry);
    RegisterLevelTypes(registry);
    for (int i = 0; i < kTemplates; ++i) {
      // Doubled braces are fmt's escape for a literal brace. For i = 2 this writes
      // segments/s2.json with a root "S2" at x = 200, so a copy's name tells where it must stand.
      assets.Write(fmt::format("segments/s{}.json", i),
                   fmt::format(R"({{"type": "Template", "root": {{"name": "S{}", "position": [{}, 0, 0],
                       "children": [{{"name": "Course", "components": [{{"type": "Course"}}]}}]}}}})",
                               i, 100 * i));
      level.segmentsTemplates.push_back(database.Load<engine::Template>(fmt::format("segments/s{}.json", i)));
    }
    level.segmentsNumber = segmentsNumber;
    settings.SetLevelsSettings({{0, &level}});
    coins.id = 1;

    MainManager& made = engine.CreateObject("Main").AddComponent<MainManager>();
    made.gameSettings = &settings;
    made.coinsItem = &coins;
    made.animatedInventoryCoinsVariable = &coinValue;
    main = &made;

    SceneObject& canvas = engine.CreateObject("Canvas");
    ui = &engine.CreateObject("UI").AddComponent<UIManager>();
    ui->mainScreen = &AddScreen<MainScreen>(canvas, "main", true);
    ui->inGameScreen = &AddScreen<InGameScreen>(canvas, "ingame", false);
    ui->winScreen = &AddScreen<WinScreen>(canvas, "win", false);
    ui->loseScreen = &AddScreen<LoseScreen>(canvas, "lose", false);
    input = &engine.CreateObject("Input", &canvas.GetTransform()).AddComponent<InputHandler>();
    input->joystick = &engine.CreateObject("Joystick", &canvas.GetTransform()).AddComponent<UIJoystick>();

    racertest::AddGround(engine, -20, 2000);
    player = &racertest::AddRacer<HumanCharacter>(engine, "Player", {0, 0, 0});
    SceneObject& cameraObject = engine.CreateObject("Camera");
    // The racer stands at the origin, so this world position is also the camera's local position
    // once it is under the racer; the StartGame test expects exactly (0, 3, -6) back.
    cameraObject.GetTransform().SetPosition({0, 3, -6});
    camera = &cameraObject.AddComponent<engine::Camera>();
    camera->SetFarClipPlane(250);

    // The camera, input handler and player are filled in before the first frame runs, because by
    // the end of that frame the manager has put the camera under the racer and done its first
    // reset.
    manager = &engine.CreateObject("Gameplay").AddComponent<GameplayManager>();
    manager->gameCamera = camera;
    manager->inputHandler = input;
    manager->player = player;
    engine.RunFrame(kStep);
  }
  // The body runs before any member is destroyed, so Persistence has let go of `store` by the time
  // the engine and then the store itself go.
  ~GameplayFlowTest() override {
    Persistence::SetPreferenceStore(nullptr);
    Inventory::ClearAll();
  }

  // The object is switched on or off before the component is added, so a screen made with `active`
  // false gets its component on an object that is already off.
  template <class S>
  S& AddScreen(SceneObject& canvas, const char* name, bool active) {
    SceneObject& object = engine.CreateObject(name, &canvas.GetTransform());
    object.SetActive(active);
    return object.AddComponent<S>();
  }
  // Names of the level's segment instances in order, "-" for an emptied slot.
  std::vector<std::string> Built() const {
    // An emptied slot still yields an entry, so positions in the result match segment indexes:
    // with the first of three completed it is "-", then the second and third names.
    std::vector<std::string> names;
    for (const Ref<SceneObject>& segment : manager->CurrentLevelSegments()) {
      names.push_back(segment != nullptr ? segment->Name() : "-");
    }
    return names;
  }
  // The templates the level settings choose under `seed`, the shared generator left as it was.
  std::vector<std::string> Chosen(std::int32_t seed) const {
    // Choosing templates draws from the shared generator. Without the save and restore, calling
    // this in the middle of a test would shift the draws that the reset test compares afterwards.
    const engine::RandomGenerator::State saved = engine::Random::GetState();
    engine::Random::InitState(seed);
    std::vector<std::string> names;
    for (const Ref<engine::Template>& t : level.ChooseSegmentsTemplates()) names.push_back(t->Root().name);
    engine::Random::SetState(saved);
    return names;
  }
  // Null unless exactly one screen is open, so comparing the result with a screen also checks that
  // no second one is open beside it.
  const ScreenController* Shown() const { return ui->OpenScreens().size() == 1 ? ui->OpenScreens()[0].Get() : nullptr; }
  // The scratch folder gives each test an empty store, so "(none)" means that nothing has been
  // saved since the fixture was built.
  std::string Saved() const { return store.GetString(Persistence::PreferenceKey, "(none)"); }
  float Heading() const { return engine::RotationToHeading(player->GetSceneObject().GetTransform().Rotation()); }

  testsupport::ReportCapture reports;
  testsupport::ScratchFolder assets;
  engine::PreferenceStore store{assets.Path() / "prefs.json"};
  engine::TypeRegistry registry;
  engine::AssetDatabase database{assets.Path(), registry};
  LevelSettings level;
  GameSettings settings;
  ItemSettings coins;
  LongVariable coinValue;
  // Declared after the settings, the coin item, the database and the registry, and so destroyed
  // before them: components in the scene hold plain addresses of some of these members.
  engine::Engine engine;
  MainManager* main = nullptr;
  UIManager* ui = nullptr;
  InputHandler* input = nullptr;
  HumanCharacter* player = nullptr;
  engine::Camera* camera = nullptr;
  GameplayManager* manager = nullptr;
};

struct SeedCase {
  std::int32_t level;
  std::int32_t seed;  // level + 0x3FFFFFFF as 32-bit signed integers, wrapping
};

class ResetSeedTest : public GameplayFlowTest, public testing::WithParamInterface<SeedCase> {};

TEST_P(ResetSeedTest, BuildsTheLevelFromItsNumberAloneAndLeavesTheSharedGeneratorAsItWas) {
  const SeedCase& c = GetParam();
  main->SetCurrentLevel(c.level);
  // Both generators start from 99, but `without` never sees a reset. They give the same next value
  // only if the reset puts the shared generator back after its own draws.
  engine::Random::InitState(99);
  engine::RandomGenerator without(99);
  manager->ResetGame();
  const std::vector<std::string> first = Built();
  EXPECT_EQ(first, Chosen(c.seed));
  EXPECT_EQ(engine::Random::Value(), without.Value()) << "a draw after the reset differs from one without it";

  // A second reset of the same level must repeat the first. Each generator has drawn once by now,
  // so the comparison below is between their second values.
  manager->ResetGame();
  EXPECT_EQ(Built(), first);
  EXPECT_EQ(engine::Random::Value(), without.Value());
  engine.RunFrame(kStep);

  // Copies at the templates' own places, only the first one switched on and holding the current course.
  ASSERT_EQ(manager->CurrentLevelSegments().size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    const SceneObject& segment = *manager->CurrentLevelSegments()[i];
    EXPECT_EQ(segment.ActiveSelf(), i == 0) << segment.Name();
    // The digit in the name gives the expected place: "S3" has '3' - '0' = 3 and must stand at x =
    // 300.
    EXPECT_EQ(segment.GetTransform().Position().x, 100.0f * (segment.Name()[1] - '0')) << segment.Name();
    EXPECT_EQ(segment.GetTransform().Parent(), nullptr);
  }
  EXPECT_EQ(manager->CurrentCourse(), manager->CurrentLevelSegmentObject()->GetComponentInChildren<Course>());
  // The copies of the earlier resets are gone at the end of the frame: only these three remain.
  int segments = 0;
  for (const engine::Transform* root : engine.Roots()) segments += root->GetSceneObject().Name()[0] == 'S';
  EXPECT_EQ(segments, 3);
  EXPECT_EQ(Shown(), ui->mainScreen.Get());
}

// 0x3FFFFFFF is 1073741823, the seed of level 0. For level 2147483647 the sum 3221225470 does not
// fit in 32 signed bits and wraps by 4294967296 to -1073741826. Level -5 gives 1073741818, so a
// negative number is covered as well.
INSTANTIATE_TEST_SUITE_P(Levels, ResetSeedTest,
                         testing::Values(SeedCase{0, 1073741823}, SeedCase{1, 1073741824}, SeedCase{7, 1073741830},
                                         SeedCase{2147483647, -1073741826}, SeedCase{-5, 1073741818}));

TEST_F(GameplayFlowTest, ForceLevelBuildsItsIndexAtEveryResetWhileAWinStillAdvancesAndSaves) {
  const std::vector<std::string> levelTwo = Chosen(1073741823 + 2);
  ASSERT_NE(levelTwo, Chosen(1073741823)) << "pick templates that tell the levels apart";
  // forceLevel counts from 1 while the current level counts from 0: 3 makes the reset switch to
  // level 2, whose seed is 1073741823 + 2.
  manager->forceLevel = 3;
  manager->ResetGame();
  EXPECT_EQ(main->CurrentLevel(), 2);
  EXPECT_EQ(Built(), levelTwo);

  manager->StartGame();
  manager->OnCharacterFinish(*player);
  // The win moves on from the forced level, 2 to 3, and saves that; the next reset then forces the
  // level back to 2.
  EXPECT_EQ(main->CurrentLevel(), 3);
  EXPECT_EQ(Saved(), R"({"currentLevel":3,"vibrate":true,"inventoryIds":[],"inventoryAmounts":[]})");
  manager->ResetGame();
  EXPECT_EQ(main->CurrentLevel(), 2);
  EXPECT_EQ(Built(), levelTwo);
}

TEST_F(GameplayFlowTest, StartGameAppliesTheTuningTakenBeforeTheFirstFrameOnceAndNotAgainWhileRunning) {
  // Before the first frame the camera went under the player's racer, keeping its place.
  EXPECT_EQ(camera->GetSceneObject().GetTransform().Parent(), &player->GetSceneObject().GetTransform());
  // These values are spoiled on purpose: the start must bring back 10, (0, 3, -6) and 250, the
  // values in place when the manager took them.
  player->runSpeed = 4;
  camera->GetSceneObject().GetTransform().SetLocalPosition({1, 1, 1});
  camera->SetFarClipPlane(50);
  manager->StartGame();
  EXPECT_TRUE(manager->Running());
  EXPECT_TRUE(manager->InputEnabled());
  EXPECT_EQ(player->runSpeed, 10.0f);
  EXPECT_EQ(camera->GetSceneObject().GetTransform().LocalPosition(), glm::vec3(0, 3, -6));
  EXPECT_EQ(camera->FarClipPlane(), 250.0f);
  EXPECT_EQ(manager->GameStartTime(), static_cast<float>(engine.Time()));
  EXPECT_EQ(Shown(), ui->inGameScreen.Get());
  EXPECT_TRUE(player->moving);

  // The frame moves the engine's time on. Without it a second start that wrongly took the time
  // again would record the same value and go unnoticed.
  engine.RunFrame(kStep);
  player->runSpeed = 4;
  camera->SetFarClipPlane(50);
  const float startTime = manager->GameStartTime();
  manager->StartGame();
  EXPECT_EQ(player->runSpeed, 4.0f);
  EXPECT_EQ(camera->FarClipPlane(), 50.0f);
  EXPECT_EQ(manager->GameStartTime(), startTime);
}

TEST_F(GameplayFlowTest, OnlyThePlayersFirstReportEndsTheRace) {
  // This racer is of the player's own type but is not the one in manager->player, so the manager
  // must tell them apart by identity, not by type.
  HumanCharacter& other = racertest::AddRacer<HumanCharacter>(engine, "Other", {3, 0, 0});
  manager->StartGame();
  manager->OnCharacterFinish(other);
  manager->OnCharacterDeath(other);
  EXPECT_TRUE(manager->Running());
  EXPECT_EQ(Saved(), "(none)");

  manager->OnCharacterFinish(*player);
  EXPECT_FALSE(manager->Running());
  EXPECT_EQ(main->CurrentLevel(), 1);
  EXPECT_EQ(Shown(), ui->winScreen.Get());
  // The marker replaces the text saved by the win. A further save would overwrite it even if the
  // level had not changed, which comparing with the earlier text could not show.
  store.SetString(Persistence::PreferenceKey, "marker");
  manager->OnCharacterDeath(*player);
  manager->OnCharacterFinish(*player);
  EXPECT_EQ(main->CurrentLevel(), 1);
  EXPECT_EQ(Shown(), ui->winScreen.Get());
  EXPECT_EQ(Saved(), "marker") << "saved again";
}

TEST_F(GameplayFlowTest, PreventLosingIgnoresTheFallButNotTheWin) {
  manager->preventLosing = true;
  manager->StartGame();
  manager->OnCharacterDeath(*player);
  EXPECT_TRUE(manager->Running());
  EXPECT_TRUE(manager->InputEnabled());
  EXPECT_EQ(Shown(), ui->inGameScreen.Get());
  EXPECT_EQ(Saved(), "(none)");

  // The same race is still running, so this also shows that the switch is looked at when the fall
  // is reported and not just when the race starts.
  manager->preventLosing = false;
  manager->OnCharacterDeath(*player);
  EXPECT_FALSE(manager->Running());
  EXPECT_EQ(Shown(), ui->loseScreen.Get());
  // A loss saves too, but the level stays where it was, so the same level is built again at the
  // next reset.
  EXPECT_EQ(main->CurrentLevel(), 0);
  EXPECT_EQ(Saved(), R"({"currentLevel":0,"vibrate":true,"inventoryIds":[],"inventoryAmounts":[]})");
}

// The moments at which input is tried. ChangingSegment differs from the two ends of a race: there
// the race still runs and input alone is off.
enum class Phase { BeforeStart, Racing, AfterLoss, AfterWin, ChangingSegment };

class InputRoutingTest : public GameplayFlowTest, public testing::WithParamInterface<Phase> {};

TEST_P(InputRoutingTest, ReachesThePlayerOnlyWhileARaceRunsWithInputOn) {
  // Never completed in this test, so in the ChangingSegment case the change stays pending while
  // the events below are sent.
  engine::TaskCompletionSource<> animations;
  if (GetParam() != Phase::BeforeStart) manager->StartGame();
  if (GetParam() == Phase::AfterLoss) manager->OnCharacterDeath(*player);
  if (GetParam() == Phase::AfterWin) manager->OnCharacterFinish(*player);
  if (GetParam() == Phase::ChangingSegment) manager->CompleteSegment(animations.GetTask());

  // A full deflection turns the racer by joystickSensibility × dt per step, once it gets through.
  manager->OnJoystickChanged({1, 0});
  manager->OnJoystickButton(true, {1, 0});
  engine::PointerEventData touch;
  touch.position = {500, 0};
  manager->OnPointerDown(touch);
  manager->OnDrag(touch);
  manager->OnPointerUp(touch);
  // No frame has run since the start, and the racer's heading was 0 then, so a heading other than
  // 0 after this frame comes from the events above.
  engine.RunFrame(kStep);
  if (GetParam() == Phase::Racing) {
    EXPECT_GT(Heading(), 0.0f);
  } else {
    EXPECT_EQ(Heading(), 0.0f);
  }
}

INSTANTIATE_TEST_SUITE_P(Phases, InputRoutingTest,
                         testing::Values(Phase::BeforeStart, Phase::Racing, Phase::AfterLoss, Phase::AfterWin,
                                         Phase::ChangingSegment));

// NoTask passes an empty task, for which the result must follow at once; the other two complete a
// pending task with a result or with an exception.
enum class Outcome { NoTask, Succeeds, Fails };

struct LastSegmentCase {
  int segmentsNumber;
  Outcome outcome;
};

class LastSegmentTest : public GameplayFlowTest, public testing::WithParamInterface<LastSegmentCase> {
 protected:
  // The number of segments has to reach the fixture's constructor, since the level is already
  // built in the first frame that runs there.
  LastSegmentTest() : GameplayFlowTest(GetParam().segmentsNumber) {}
};

TEST_P(LastSegmentTest, CompletingItEndsTheRaceAsAWinAfterTheTaskAndNothingWhenTheTaskFails) {
  const LastSegmentCase& c = GetParam();
  manager->StartGame();
  engine::TaskCompletionSource<> animations;
  // Without a task a segment change takes effect within the call. With three segments this
  // completes indexes 0 and 1 and leaves 2 current; with one segment it does nothing.
  for (int i = 0; i + 1 < c.segmentsNumber; ++i) manager->CompleteSegment();
  ASSERT_EQ(manager->CurrentLevelSegment(), c.segmentsNumber - 1);
  manager->CompleteSegment(c.outcome == Outcome::NoTask ? engine::Task<>() : animations.GetTask());
  EXPECT_FALSE(manager->Running());
  EXPECT_FALSE(manager->InputEnabled());
  if (c.outcome != Outcome::NoTask) {
    EXPECT_EQ(Shown(), ui->inGameScreen.Get()) << "the result came before the task";
    EXPECT_EQ(Saved(), "(none)");
    // No frame is run after this: the manager's wait continues inside the call that completes the
    // task, so the checks below see the outcome directly.
    if (c.outcome == Outcome::Succeeds) animations.TrySetResult();
    if (c.outcome == Outcome::Fails) animations.TrySetException(std::make_exception_ptr(std::runtime_error("x")));
  }
  // A failed task leaves the race stopped with no result: the in-game screen stays open, the level
  // is kept, nothing is saved, and the error is reported once under the name of the method that
  // waited.
  if (c.outcome == Outcome::Fails) {
    EXPECT_EQ(Shown(), ui->inGameScreen.Get());
    EXPECT_EQ(main->CurrentLevel(), 0);
    EXPECT_EQ(Saved(), "(none)");
    EXPECT_EQ(reports.lines, std::vector<std::string>{"GameplayManager::EndGame(): x"});
  } else {
    EXPECT_EQ(Shown(), ui->winScreen.Get());
    EXPECT_EQ(main->CurrentLevel(), 1);
    EXPECT_EQ(Saved(), R"({"currentLevel":1,"vibrate":true,"inventoryIds":[],"inventoryAmounts":[]})");
    EXPECT_TRUE(reports.lines.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, LastSegmentTest,
                         testing::Values(LastSegmentCase{1, Outcome::NoTask}, LastSegmentCase{1, Outcome::Succeeds},
                                         LastSegmentCase{1, Outcome::Fails}, LastSegmentCase{3, Outcome::Succeeds}));

TEST_F(GameplayFlowTest, ASegmentChangeEmptiesItsSlotAndTheNextResetSkipsIt) {
  const std::vector<std::string> names = Built();
  manager->StartGame();
  engine::TaskCompletionSource<> animations;
  manager->CompleteSegment(animations.GetTask());
  EXPECT_TRUE(manager->Running());
  EXPECT_FALSE(manager->InputEnabled());
  // The index moves on only when the task is done; until then the old segment is still the current
  // one, though input is already off.
  EXPECT_EQ(manager->CurrentLevelSegment(), 0);
  animations.TrySetResult();
  EXPECT_TRUE(manager->InputEnabled());
  EXPECT_EQ(manager->CurrentLevelSegment(), 1);
  EXPECT_TRUE(manager->CurrentLevelSegmentObject()->ActiveSelf());
  EXPECT_EQ(manager->CurrentCourse(), manager->CurrentLevelSegmentObject()->GetComponentInChildren<Course>());
  EXPECT_EQ(Built(), (std::vector<std::string>{"-", names[1], names[2]}));
  engine.RunFrame(kStep);

  // Held across the reset to watch the old copies go: a Ref compares equal to null once its object
  // is destroyed. The first slot is already empty, and the reset has to pass over it without an
  // error report.
  const Ref<SceneObject> second = manager->CurrentLevelSegments()[1];
  const Ref<SceneObject> third = manager->CurrentLevelSegments()[2];
  manager->ResetGame();
  engine.RunFrame(kStep);
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(third, nullptr);
  EXPECT_EQ(Built(), names);
  EXPECT_TRUE(reports.lines.empty());

  // A change still waiting when the level is built anew belongs to the old level: it is dropped.
  manager->StartGame();
  engine::TaskCompletionSource<> late;
  manager->CompleteSegment(late.GetTask());
  manager->ResetGame();
  late.TrySetResult();
  EXPECT_EQ(manager->CurrentLevelSegment(), 0);
  EXPECT_EQ(Built(), names);
  // The reset ended the race, so input stays off; had the late change gone through, it would have
  // moved the index to 1 and switched input on.
  EXPECT_FALSE(manager->InputEnabled());
}

}  // namespace
}  // namespace game

namespace game {
namespace {

TEST_F(GameplayFlowTest, StartGameStartsThePlayerAndTheRacersSwitchedOnInTheCurrentSegment) {
  // Puts an extra racer under a segment copy that the first reset has already built, with its own
  // switch set separately from the segment's.
  const auto racerIn = [&](const Ref<SceneObject>& segment, const char* name, bool active) -> HumanCharacter& {
    HumanCharacter& racer = racertest::AddRacer<HumanCharacter>(engine, name, {0, 0, 0});
    racer.GetSceneObject().GetTransform().SetParent(&segment->GetTransform(), false);
    racer.GetSceneObject().SetActive(active);
    return racer;
  };
  HumanCharacter& starter = racerIn(manager->CurrentLevelSegments()[0], "Starter", true);
  HumanCharacter& parked = racerIn(manager->CurrentLevelSegments()[0], "Parked", false);
  // This racer is switched on itself, but its segment is not the current one and is off, so the
  // test covers a case that the racer's own switch would not decide.
  HumanCharacter& later = racerIn(manager->CurrentLevelSegments()[1], "Later", true);
  manager->StartGame();
  EXPECT_TRUE(player->moving);
  EXPECT_TRUE(starter.moving);
  EXPECT_FALSE(parked.moving);
  EXPECT_FALSE(later.moving) << "the next segment's racers start when it is reached";
}

TEST_F(GameplayFlowTest, AManagerDestroyedWhileTheEndOfTheRaceWaitsEndsItQuietly) {
  manager->StartGame();
  engine::TaskCompletionSource<> animations;
  manager->EndGame(true, animations.GetTask());
  // The wait for the task is still pending here and must not go on into the destroyed manager.
  // `manager` is a plain pointer and is not used again after this line.
  engine.DestroyImmediate(manager->GetSceneObject());
  animations.TrySetResult();
  // The race was to end as a win, so a level of 1, a saved text or the win screen would show that
  // the end had still been carried out.
  EXPECT_EQ(main->CurrentLevel(), 0);
  EXPECT_EQ(Saved(), "(none)");
  EXPECT_EQ(Shown(), ui->inGameScreen.Get());
  EXPECT_TRUE(reports.lines.empty());
}

}  // namespace
}  // namespace game
