#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "engine/audio/MusicScore.h"
#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "engine/data/AssetDatabase.h"
#include "engine/data/PreferenceStore.h"
#include "engine/data/Template.h"
#include "engine/data/TypeRegistry.h"
#include "engine/physics/BoxCollider.h"
#include "engine/platform/AudioService.h"
#include "engine/platform/RecordingAudioService.h"
#include "engine/render/Camera.h"
#include "engine/ui/PointerEventData.h"
#include "game/data/Inventory.h"
#include "game/data/LongVariable.h"
#include "game/data/Persistence.h"
#include "game/helpers/SingletonHelper.h"
#include "game/level/Course.h"
#include "game/level/GameSettings.h"
#include "game/level/Goal.h"
#include "game/level/ItemSettings.h"
#include "game/level/LevelSettings.h"
#include "game/level/RegisterLevelTypes.h"
#include "game/level/Waypoint.h"
#include "game/race/GameplayManager.h"
#include "game/race/MainManager.h"
#include "game/racers/BotCharacter.h"
#include "game/racers/HumanCharacter.h"
#include "game/ui/HapticManager.h"
#include "game/ui/InGameScreen.h"
#include "game/ui/InputHandler.h"
#include "game/ui/LoseScreen.h"
#include "game/ui/MainScreen.h"
#include "game/ui/SoundManager.h"
#include "game/ui/UIJoystick.h"
#include "game/ui/UIManager.h"
#include "game/ui/WinScreen.h"
#include "tests/engine/data/DataTestTypes.h"
#include "tests/game/racers/RacerScene.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/ReportCapture.h"

namespace game {
namespace {

using engine::Ref;
using engine::SceneObject;
using racertest::kStep;

// The gameplay manager, writing down who finished.
class FinishLine : public GameplayManager {
 public:
  FinishLine() { finished.reserve(8); }
  std::vector<const Character*> finished;

  void OnCharacterFinish(Character& character) override {
    finished.push_back(&character);
    GameplayManager::OnCharacterFinish(character);
  }
};

// The game scene built in code, as the game's own scene holds it: the application manager with a one-segment level,
// the screens, the input handler, the race camera, the gameplay manager, the player's racer and three computer
// racers on ground with a gap (z in [40, 50]), fuel pickups before it, a course of waypoints and the goal at z = 150;
// the sound manager with a one-note music loop, heard through a recording audio service.
class RaceScene {
 public:
  RaceScene() {
    Inventory::ClearAll();
    HapticManager::SetEnabled(true);
    Persistence::SetPreferenceStore(&store);
    engine::AudioService::Install(&audio);
    SceneHelpers::SingletonHelper::RegisterHook();
    engine::RegisterDataTypes(registry);
    RegisterLevelTypes(registry);
    assets.Write("segments/s0.json", R"({"type": "Template", "root": {"name": "S0",
        "children": [{"name": "Course", "components": [{"type": "Course"}]}]}})");
    level.segmentsTemplates.push_back(database.Load<engine::Template>("segments/s0.json"));
    level.segmentsNumber = 1;
    settings.SetLevelsSettings({{0, &level}});
    coins.id = 1;
    music.tempo = 240.0f;
    music.beatsPerBar = 1;
    music.instruments.push_back({"bell", engine::SynthVoice::Waveform::Sine, {}, 0.5f, 0.0f});
    music.tracks.push_back({"bell", {{0.0f, 0.5f, "A4", 1.0f}}});
    // The helper host first, then the pieces one by one, each wired up by its own build scope.
    engine.LoadScene("race", nullptr);
    Build();
    engine.RunFrame(kStep);  // the manager's first frame: the level is built, the main screen shown
    manager->SetCurrentCourse(course);
  }
  ~RaceScene() {
    Persistence::SetPreferenceStore(nullptr);
    Inventory::ClearAll();
  }
  RaceScene(const RaceScene&) = delete;
  RaceScene& operator=(const RaceScene&) = delete;

  void Build() {
    MainManager& made = engine.CreateObject("Main").AddComponent<MainManager>();
    made.gameSettings = &settings;
    made.coinsItem = &coins;
    made.animatedInventoryCoinsVariable = &coinValue;
    engine.CreateObject("Sound").AddComponent<SoundManager>().music = &music;

    SceneObject& canvas = engine.CreateObject("Canvas");
    ui = &engine.CreateObject("UI").AddComponent<UIManager>();
    ui->mainScreen = &AddScreen<MainScreen>(canvas, "main", true);
    ui->inGameScreen = &AddScreen<InGameScreen>(canvas, "ingame", false);
    ui->winScreen = &AddScreen<WinScreen>(canvas, "win", false);
    ui->loseScreen = &AddScreen<LoseScreen>(canvas, "lose", false);
    InputHandler& input = engine.CreateObject("Input", &canvas.GetTransform()).AddComponent<InputHandler>();
    input.joystick = &engine.CreateObject("Joystick", &canvas.GetTransform()).AddComponent<UIJoystick>();

    racertest::AddGround(engine, -20, 40);
    racertest::AddGround(engine, 50, 200);
    // The reset puts the player's racer at the origin, behind the bots, so that they finish while the race runs.
    player = &racertest::AddRacer<HumanCharacter>(engine, "Player", {0, 0, 0});
    const float lanes[] = {-4.0f, 0.0f, 4.0f};
    for (int i = 0; i < 3; ++i) {
      BotCharacter& bot = racertest::AddRacer<BotCharacter>(engine, fmt::format("Bot{}", i), {lanes[i], 0, 6});
      bot.targetFuelProbability = 1;
      bot.skipWaypointsProbability = 0;
      bot.checkWayFuelMaxAngle = 30;
      bots.push_back(&bot);
    }
    // Cans on the player's way before the bots' start, and a row across their way to the second waypoint.
    for (const float z : {2.0f, 3.5f}) pickups.emplace_back(&racertest::AddPickup(engine, "Fuel", {0, 1, z}));
    for (const float x : {-4.0f, -2.5f, -1.0f, 1.0f, 2.5f, 4.0f}) {
      pickups.emplace_back(&racertest::AddPickup(engine, "Fuel", {x, 1, 25}));
    }
    {
      engine::Engine::BuildScope scope(engine);
      SceneObject& root = engine.CreateObject("Course");
      const glm::vec3 waypoints[] = {{0, 1, 15}, {0, 1, 35}, {0, 1, 70}, {0, 1, 140}};
      for (std::size_t i = 0; i < std::size(waypoints); ++i) {
        SceneObject& object = engine.CreateObject(fmt::format("W{}", i), &root.GetTransform());
        object.GetTransform().SetPosition(waypoints[i]);
        object.AddComponent<Waypoint>();
        auto& box = object.AddComponent<engine::BoxCollider>();
        box.SetIsTrigger(true);
        box.SetSize({10, 4, 1});
      }
      course = &root.AddComponent<Course>();
    }
    SceneObject& goal = engine.CreateObject("Goal");
    goal.GetTransform().SetPosition({0, 1, 150});
    goal.AddComponent<Goal>();
    auto& line = goal.AddComponent<engine::BoxCollider>();
    line.SetIsTrigger(true);
    line.SetSize({20, 4, 1});

    SceneObject& cameraObject = engine.CreateObject("Camera");
    cameraObject.GetTransform().SetPosition({0, 3, -6});
    auto& camera = cameraObject.AddComponent<engine::Camera>();
    camera.SetFarClipPlane(250);

    manager = &engine.CreateObject("Gameplay").AddComponent<FinishLine>();
    manager->gameCamera = &camera;
    manager->inputHandler = &input;
    manager->player = player;
  }

  template <class S>
  S& AddScreen(SceneObject& canvas, const char* name, bool active) {
    SceneObject& object = engine.CreateObject(name, &canvas.GetTransform());
    object.SetActive(active);
    return object.AddComponent<S>();
  }

  testsupport::ReportCapture reports;
  datatest::ScratchFolder assets;
  engine::PreferenceStore store{assets.Path() / "prefs.json"};
  engine::TypeRegistry registry;
  engine::AssetDatabase database{assets.Path(), registry};
  LevelSettings level;
  GameSettings settings;
  ItemSettings coins;
  LongVariable coinValue;
  engine::MusicScore music;
  engine::RecordingAudioService audio;  // outlives the engine, whose sound manager stops the music at the end
  engine::Engine engine;
  UIManager* ui = nullptr;
  FinishLine* manager = nullptr;
  HumanCharacter* player = nullptr;
  std::vector<BotCharacter*> bots;
  std::vector<Ref<Fuel>> pickups;
  Course* course = nullptr;
};

TEST(RaceFramesTest, FramesOfARunningRaceAllocateNothing) {
  // Racers run, take cans, fly the gap burning fuel, follow the waypoints, detour for fuel and finish; the bots
  // steer on timed waits. From the first frame on, every frame while the race runs allocates nothing. The frame in
  // which the player's finish ends the race (saving the progress, opening the win screen) is not one of them.
  engine::Random::InitState(7);
  RaceScene scene;
  scene.manager->StartGame();
  for (BotCharacter* bot : scene.bots) bot->OnGameStart();
  // The player's finger stays down in one place: every frame forwards a drag that keeps the heading.
  engine::PointerEventData touch;
  touch.position = touch.pressPosition = {300, 400};
  scene.manager->OnPointerDown(touch);
  std::vector<std::size_t> allocating;  // frames that allocated
  int frames = 0;
  while (scene.manager->Running() && frames < 2000) {
    testsupport::AllocationScope allocations;
    scene.manager->OnDrag(touch);
    scene.engine.RunFrame(kStep);
    ++frames;
    if (scene.manager->Running() && allocations.Count() != 0) allocating.push_back(allocations.Count());
  }
  EXPECT_TRUE(allocating.empty()) << allocating.size() << " frames allocated, the first " << allocating[0] << " times";
  // The sounds played all along: the music, the start, the player's pickups, the jetpack over the gap, the win.
  std::vector<std::string> heard;
  for (const auto& cue : scene.audio.Cues()) heard.push_back(scene.audio.Describe(cue));
  for (const char* cue :
       {"music+ music", "effect start", "effect pickup", "loop+ jetpack", "loop- jetpack", "effect win"}) {
    EXPECT_NE(std::find(heard.begin(), heard.end(), cue), heard.end()) << cue;
  }
  EXPECT_FALSE(scene.manager->Running()) << "the race ended";
  EXPECT_EQ(scene.ui->OpenScreens().size(), 1u);
  EXPECT_EQ(scene.ui->OpenScreens()[0], scene.ui->winScreen) << "the player finished";
  int taken = 0;
  for (const Ref<Fuel>& pickup : scene.pickups) taken += pickup == nullptr || pickup->PickedUp();
  EXPECT_GE(taken, 5);
  ASSERT_FALSE(scene.manager->finished.empty());
  EXPECT_EQ(scene.manager->finished.back(), scene.player);
  EXPECT_GE(scene.manager->finished.size(), 3u) << "two bots at least finished before the player";
  EXPECT_TRUE(scene.reports.lines.empty()) << scene.reports.lines[0];
}

}  // namespace
}  // namespace game
