// The jetstack executable in the browser: the game scene on the page's canvas, played as `jetstack` plays it on the
// desktop (PlayCommand::Play). No command line: the assets are the preloaded /assets folder and the preferences
// live in the per-user data folder, kept in the page's IndexedDB (engine::PersistentStorage) and read only once the
// stored copy has arrived.
//
// For the page (web/jetstack-page.js) and its test (web/test/) it exports, each called as Module._<name>:
//   jetstack_state()          the game's state as JSON text, valid until the next call:
//                             {"frames", "cpuMs" (the sum of each frame's time inside the program, ms), "screen"
//                             ("main", "ingame", "win", "lose" or "none"), "level", "running", "persistent",
//                             "autopilot", "pixels": [w, h], "player": {"x", "y", "z", "heading" (deg)} or null,
//                             "buttons": {"start", "winContinue", "loseContinue": [x, y] or null}}; points are
//                             framebuffer pixels from the bottom left, as the UI places them
//   jetstack_set_autopilot(n) the test mode: with n = 1 the autopilot (game::Autopilot) steers every race from
//                             the moment the player's input is on, as a finger would; 0 hands it back
// When the first frame has been shown, Module.onFirstFrame() is called if the page set it.
#include <emscripten/emscripten.h>
#include <fmt/format.h>

#include <array>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>

#include "app/PlayCommand.h"
#include "engine/core/Engine.h"
#include "engine/core/MathUtils.h"
#include "engine/data/TypeRegistry.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/PersistentStorage.h"
#include "engine/platform/PlatformFolders.h"
#include "engine/render/Screen.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "game/race/Autopilot.h"
#include "game/race/GameplayManager.h"
#include "game/race/MainManager.h"
#include "game/race/RegisterGameTypes.h"
#include "game/racers/HumanCharacter.h"
#include "game/ui/InGameScreen.h"
#include "game/ui/LoseScreen.h"
#include "game/ui/MainScreen.h"
#include "game/ui/UIManager.h"
#include "game/ui/WinScreen.h"

namespace {

namespace fs = std::filesystem;

// The name of the per-user data folder, as on the desktop.
constexpr const char* kApplication = "jetstack";
// Where the page's preloaded files are (--preload-file assets@/assets).
constexpr const char* kAssets = "/assets";

struct WebRun {
  engine::Engine* engine = nullptr;  // set by the first frame
  std::int64_t frames = 0;
  double cpuMs = 0.0;
  double frameStart = 0.0;
  bool autopilotWanted = false;
  std::optional<game::Autopilot> autopilot;
  std::string state;  // the last jetstack_state() text
};

WebRun& Run() {
  static WebRun run;
  return run;
}

void BeforeFrame(engine::Engine&) {
  WebRun& run = Run();
  run.frameStart = emscripten_get_now();
  game::GameplayManager* manager = game::GameplayManager::Instance().Get();
  const bool racing = manager != nullptr && manager->Running() && manager->InputEnabled();
  if (run.autopilot && (!racing || !run.autopilotWanted)) {
    run.autopilot->End();
    run.autopilot.reset();
  }
  if (!run.autopilot && racing && run.autopilotWanted) {
    run.autopilot.emplace(*manager);
    run.autopilot->Begin();
  }
  if (run.autopilot) run.autopilot->Step();
}

void AfterFrame(engine::Engine& engine) {
  WebRun& run = Run();
  run.engine = &engine;
  run.cpuMs += emscripten_get_now() - run.frameStart;
  if (++run.frames == 1)
    EM_ASM({
      if (Module["onFirstFrame"]) Module["onFirstFrame"]();
    });
}

std::string Point(const engine::Ref<engine::Button>& button) {
  const engine::Button* b = button.Get();
  const engine::RectTransform* rect = b != nullptr ? b->GetComponent<engine::RectTransform>() : nullptr;
  if (rect == nullptr) return "null";
  const std::array<glm::vec3, 4> corners = rect->WorldCorners();
  const glm::vec2 middle = (glm::vec2(corners[0]) + glm::vec2(corners[2])) * 0.5f;
  return fmt::format("[{:.1f},{:.1f}]", middle.x, middle.y);
}

std::string ScreenName(const game::UIManager& ui) {
  if (ui.OpenScreens().empty()) return "none";
  const game::ScreenController* top = ui.OpenScreens().back().Get();
  if (top == nullptr) return "none";
  if (top == ui.mainScreen.Get()) return "main";
  if (top == ui.inGameScreen.Get()) return "ingame";
  if (top == ui.winScreen.Get()) return "win";
  if (top == ui.loseScreen.Get()) return "lose";
  return "other";
}

std::string State() {
  WebRun& run = Run();
  std::string screen = "none", player = "null", buttons = "{}", pixels = "[0,0]";
  std::int32_t level = -1;
  bool running = false;
  if (run.engine != nullptr) {
    const engine::Screen& size = run.engine->GetSystem<engine::Screen>();
    pixels = fmt::format("[{},{}]", size.Width(), size.Height());
  }
  if (const game::UIManager* ui = game::UIManager::Instance().Get()) {
    screen = ScreenName(*ui);
    const game::MainScreen* main = ui->mainScreen.Get();
    const game::WinScreen* win = ui->winScreen.Get();
    const game::LoseScreen* lose = ui->loseScreen.Get();
    buttons = fmt::format(
        R"({{"start":{},"winContinue":{},"loseContinue":{}}})", main != nullptr ? Point(main->startButton) : "null",
        win != nullptr ? Point(win->continueButton) : "null", lose != nullptr ? Point(lose->continueButton) : "null");
  }
  if (const game::MainManager* main = game::MainManager::Instance().Get()) level = main->CurrentLevel();
  if (const game::GameplayManager* manager = game::GameplayManager::Instance().Get()) {
    running = manager->Running();
    if (const game::HumanCharacter* racer = manager->player.Get()) {
      const engine::Transform& transform = racer->GetSceneObject().GetTransform();
      const engine::Rigidbody* body = racer->GetComponent<engine::Rigidbody>();
      const glm::vec3 at = transform.Position();
      const float heading = engine::RotationToHeading(body != nullptr ? body->Rotation() : transform.Rotation());
      player = fmt::format(R"({{"x":{:.3f},"y":{:.3f},"z":{:.3f},"heading":{:.3f}}})", at.x, at.y, at.z, heading);
    }
  }
  return fmt::format(
      R"({{"frames":{},"cpuMs":{:.3f},"screen":"{}","level":{},"running":{},"persistent":{},"autopilot":{},)"
      R"("pixels":{},"player":{},"buttons":{}}})",
      run.frames, run.cpuMs, screen, level, running, engine::PersistentStorage::Persistent(), run.autopilotWanted,
      pixels, player, buttons);
}

void Start(const fs::path& preferences) {
  PlayCommand::Settings settings;
  settings.assets = kAssets;
  settings.preferences = preferences;
  settings.beforeFrame = BeforeFrame;
  settings.afterFrame = AfterFrame;
  PlayCommand::Play(settings);  // returns at once; the page's frames run the game
}

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE const char* jetstack_state() {
  Run().state = State();
  return Run().state.c_str();
}

extern "C" EMSCRIPTEN_KEEPALIVE void jetstack_set_autopilot(int on) { Run().autopilotWanted = on != 0; }

int main() {
  try {
    game::RegisterGameTypes(engine::TypeRegistry::Global());
    const fs::path folder = engine::PlatformFolders::UserData(kApplication);
    if (folder.empty()) {
      fmt::print(stderr, "jetstack: the browser gives no per-user data folder; the preferences will not be saved\n");
      Start({});
      return 0;
    }
    // The game reads its preferences only once the stored copy is in the folder.
    engine::PersistentStorage::Open(folder, [folder] { Start(folder / "prefs.json"); });
  } catch (const std::exception& e) {
    fmt::print(stderr, "jetstack: {}\n", e.what());
    return 1;
  }
  return 0;
}
