// The shipped game as a player sees it, on SDL's offscreen driver (run with SDL_VIDEODRIVER=offscreen where there
// is no display): a frame of level 0 mid-race, the autopilot steering, and the start-up from nothing to the main
// screen's first presented frame.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cmath>
#include <glm/vec2.hpp>
#include <memory>
#include <optional>

#include "engine/core/Engine.h"
#include "engine/data/AssetDatabase.h"
#include "engine/data/PreferenceStore.h"
#include "engine/data/TypeRegistry.h"
#include "engine/platform/SdlPlatform.h"
#include "engine/render/Camera.h"
#include "engine/render/GlHeaders.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiRenderer.h"
#include "game/data/Inventory.h"
#include "game/race/Autopilot.h"
#include "game/race/GameplayManager.h"
#include "game/race/HeadlessGame.h"
#include "game/race/RegisterGameTypes.h"
#include "game/ui/MainScreen.h"
#include "game/ui/UIManager.h"
#include "tests/support/AllocationCounter.h"

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// Where a start-up spends its time, in ms.
struct StartUpTimes {
  double scene = 0, window = 0, renderers = 0, firstFrame = 0;
};

// The game as `jetstack` plays it: the scene (its first frame run, the level built), the window, the world and UI
// renderers, made in that order; the frame loop is Frame().
struct Game {
  explicit Game(engine::TypeRegistry& registry, StartUpTimes* times = nullptr) {
    const Clock::time_point start = Clock::now();
    assets.emplace(JETSTACK_SOURCE_ASSETS, registry);
    preferences.emplace(std::filesystem::path());  // nothing saved
    game.emplace(*assets, *preferences, 0);
    const Clock::time_point loaded = Clock::now();
    engine::WindowSettings window;
    window.hidden = true;
    window.vsync = false;
    window.width = 540;
    window.height = 960;
    platform.Init(game->Engine(), window);
    const Clock::time_point opened = Clock::now();
    renderer.SetAssetsRoot(JETSTACK_SOURCE_ASSETS);
    renderer.Init();
    ui.SetAssetsRoot(JETSTACK_SOURCE_ASSETS);
    ui.Init();
    renderer.SetOverlay(ui.Overlay(game->Engine()));
    const Clock::time_point ready = Clock::now();
    platform.PumpEvents();
    Frame(platform.NewFrame());
    glFinish();
    if (times) {
      times->scene += Milliseconds(start, loaded);
      times->window += Milliseconds(loaded, opened);
      times->renderers += Milliseconds(opened, ready);
      times->firstFrame += Milliseconds(ready, Clock::now());
    }
  }
  ~Game() {
    ui.Shutdown();
    renderer.Shutdown();
    platform.Shutdown();
    game.reset();
    game::Inventory::ClearAll();
  }

  void Frame(double dt) {
    game->Engine().RunFrame(dt);
    renderer.RenderScreen(game->Engine());
    platform.Present();
  }

  // Presses and lifts a finger on the middle of the start button, as a player taps it.
  void TapStart() {
    const engine::Button& button = *game::UIManager::Instance()->mainScreen->startButton;
    const std::array<glm::vec3, 4> corners = button.GetComponent<engine::RectTransform>()->WorldCorners();
    const glm::vec2 middle = (glm::vec2(corners[0]) + glm::vec2(corners[2])) * 0.5f;
    engine::EventSystem& events = game->Engine().GetSystem<engine::EventSystem>();
    events.PointerDown(0, middle);
    events.PointerUp(0, middle);
  }

  std::optional<engine::AssetDatabase> assets;
  std::optional<engine::PreferenceStore> preferences;
  std::optional<game::HeadlessGame> game;
  engine::SdlPlatform platform;
  engine::Renderer renderer;
  engine::UiRenderer ui;
};

constexpr double kFrame = 1.0 / 60.0;  // s: a 60 Hz display
constexpr double kRaced = 5.0;         // s of autopilot before the measured frames, past the first gap's take-off
constexpr int kFrames = 240;           // measured: 4 s more, still inside level 0's race of about 18 s

engine::TypeRegistry& Registry() {
  static engine::TypeRegistry* registry = [] {
    auto* made = new engine::TypeRegistry();
    game::RegisterGameTypes(*made);
    return made;
  }();
  return *registry;
}

// A whole frame mid-race: the engine's frame (physics, racers, UI), the world's and the UI's draw submission and
// the buffer swap. CPU time is this thread's; the software driver rasterises on its own threads as well.
void BM_MidRaceFrame(benchmark::State& state) {
  Game game(Registry());
  game.TapStart();
  game::GameplayManager& manager = game.game->Gameplay();
  game::Autopilot autopilot(manager);
  autopilot.Begin();
  for (int frame = 0; frame < static_cast<int>(std::lround(kRaced / kFrame)); ++frame) {
    autopilot.Step();
    game.Frame(kFrame);
  }
  int raced = 0;
  for (auto _ : state) {
    autopilot.Step();
    game.Frame(kFrame);
    raced += manager.Running() ? 1 : 0;
  }
  glFinish();
  const engine::Renderer::Stats& stats = game.renderer.LastStats();
  state.counters["drawCalls"] = stats.drawCalls;
  state.counters["meshes"] = stats.instances;
  state.counters["particles"] = stats.particles;
  state.counters["uiTriangles"] = game.ui.TriangleCount();
  state.counters["racingFrames"] = raced;  // all of them, or the race ended early

  // Heap allocations of one more frame: the game's side (the engine's frame and both renderers' CPU halves), and
  // the whole frame, the GL driver's own included.
  autopilot.Step();
  engine::Engine& engine = game.game->Engine();
  const engine::Screen& screen = engine.GetSystem<engine::Screen>();
  std::size_t gameSide = 0, whole = 0;
  {
    testsupport::AllocationScope scope;
    engine.RunFrame(kFrame);
    game.renderer.Prepare(engine, *engine::Camera::Main(engine));
    game.ui.Prepare(engine, screen.Width(), screen.Height());
    gameSide = scope.Count();
  }
  {
    autopilot.Step();
    testsupport::AllocationScope scope;
    game.Frame(kFrame);
    whole = scope.Count();
  }
  state.counters["gameAllocs"] = static_cast<double>(gameSide);
  state.counters["frameAllocs"] = static_cast<double>(whole);
}
BENCHMARK(BM_MidRaceFrame)->Unit(benchmark::kMillisecond)->Iterations(kFrames);

// From nothing to the main screen's first frame on screen: reading the assets and the scene with its first level
// build, opening the window with its GL context, the renderers' shaders, buffers and font atlas, and one frame
// drawn and presented (waited out with glFinish). Counters split it, in ms.
void BM_StartUpToFirstFrame(benchmark::State& state) {
  Registry();  // made once per process, as the executable does before anything
  StartUpTimes times;
  for (auto _ : state) {
    std::optional<Game> game;
    game.emplace(Registry(), &times);
    state.PauseTiming();
    game.reset();
    state.ResumeTiming();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["sceneMs"] = times.scene / n;
  state.counters["windowMs"] = times.window / n;
  state.counters["renderersMs"] = times.renderers / n;
  state.counters["firstFrameMs"] = times.firstFrame / n;
}
BENCHMARK(BM_StartUpToFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
