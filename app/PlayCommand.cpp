#include "app/PlayCommand.h"

#include <fmt/core.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <system_error>

#include "engine/core/Errors.h"
#include "engine/data/AssetDatabase.h"
#include "engine/data/PreferenceStore.h"
#include "engine/platform/PersistentStorage.h"
#include "engine/platform/PlatformListener.h"
#include "engine/platform/RenderToImage.h"
#include "engine/platform/SdlAudioService.h"
#include "engine/platform/SdlPlatform.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiRenderer.h"
#include "game/race/Autopilot.h"
#include "game/race/GameplayManager.h"
#include "game/race/HeadlessGame.h"
#include "game/ui/MainScreen.h"
#include "game/ui/UIManager.h"

namespace {

// Hands the platform's pointer and text events to the UI's event system.
class EventForwarder final : public engine::PlatformListener {
 public:
  explicit EventForwarder(engine::EventSystem& events) : events(events) {}

  void OnPlatformEvent(const engine::PlatformEvent& event) override {
    switch (event.kind) {
      case engine::PlatformEvent::Kind::PointerDown:
        events.PointerDown(event.pointerId, event.position);
        break;
      case engine::PlatformEvent::Kind::PointerMove:
        events.PointerMove(event.pointerId, event.position);
        break;
      case engine::PlatformEvent::Kind::PointerUp:
        events.PointerUp(event.pointerId, event.position);
        break;
      case engine::PlatformEvent::Kind::TextInput:
        events.TextInput(event.text);
        break;
    }
  }

 private:
  engine::EventSystem& events;
};

// The game, its window and its renderer, made in that order and closed in the reverse one (the renderer while
// the context is current, the platform while the event system still hears its last pointer lifts).
struct Session {
  Session(const PlayCommand::Settings& settings, const engine::WindowSettings& window)
      : assets(settings.assets),
        preferences(settings.preferences),
        game(assets, preferences, settings.level),
        forwarder(game.Engine().GetSystem<engine::EventSystem>()) {
    platform.SetListener(&forwarder);
    platform.SetSaveHook([this] { preferences.Save(); });
    platform.Init(game.Engine(), window);
    renderer.SetAssetsRoot(settings.assets);
    renderer.Init();
    ui.SetAssetsRoot(settings.assets);
    ui.Init();
    renderer.SetOverlay(ui.Overlay(game.Engine()));
  }
  ~Session() {
    ui.Shutdown();
    renderer.Shutdown();
    platform.Shutdown();
    platform.SetListener(nullptr);
  }

  engine::AssetDatabase assets;
  engine::PreferenceStore preferences;
  game::HeadlessGame game;
  EventForwarder forwarder;
  engine::SdlPlatform platform;
  engine::Renderer renderer;
  engine::UiRenderer ui;  // the screens, drawn over the world as the renderer's overlay
};

// True when there is no display to open a window on and no video driver is chosen instead.
bool NoDisplay() {
#ifdef __EMSCRIPTEN__
  return false;  // the page's canvas
#endif
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  const bool chosen = driver != nullptr && *driver != '\0';
  return !chosen && std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr;
}

// One run of the game: the session and what its frames need. It lives as long as the platform runs frames (to the
// end of Play on the desktop, as long as the page in the browser).
class PlayLoop {
 public:
  explicit PlayLoop(const PlayCommand::Settings& settings) : settings(settings) {
    session.emplace(settings, engine::WindowSettings{});
    // Sound on the device while the window is open; it hands back to the silent service before the game goes.
    audio.emplace();
    engine::AudioService::Install(&*audio);
  }

  // PumpEvents → NewFrame → Engine::RunFrame → Renderer::RenderScreen → Present; false once the game ends, after
  // the last save. While the platform is paused (the window or the page hidden) no game time passes.
  bool Frame() {
    engine::Engine& engine = session->game.Engine();
    if (!session->platform.PumpEvents()) return Finish();
    if (session->platform.Paused()) {
      WriteThrough();  // the save made as the page went away
      return true;
    }
    if (settings.beforeFrame) settings.beforeFrame(engine);
    const double dt = session->platform.NewFrame();
    engine.RunFrame(dt);
    // The on-screen keyboard shows while an input field has the focus.
    engine::EventSystem& events = engine.GetSystem<engine::EventSystem>();
    if (const bool focused = events.FocusedField() != nullptr; focused != typing) {
      typing = focused;
      if (typing)
        session->platform.StartTextInput();
      else
        session->platform.StopTextInput();
    }
    session->renderer.RenderScreen(engine);
    session->platform.Present();
    WriteThrough();
    if (settings.afterFrame) settings.afterFrame(engine);
    if (settings.quitAfter > 0.0 && engine.Time() >= settings.quitAfter) return Finish();
    return true;
  }

 private:
  bool Finish() {
    session->preferences.Save();
    WriteThrough();
    return false;
  }

  // Where files live in memory (the browser), a save reaches persistent storage once the file has changed.
  void WriteThrough() {
    if (!engine::PersistentStorage::Mirrored() || settings.preferences.empty()) return;
    std::error_code error;
    const auto written = std::filesystem::last_write_time(settings.preferences, error);
    if (error || written == savedAt) return;
    savedAt = written;
    engine::PersistentStorage::Flush();
  }

  PlayCommand::Settings settings;
  std::optional<Session> session;
  std::optional<engine::SdlAudioService> audio;  // after the session: closed before it
  bool typing = false;
  std::filesystem::file_time_type savedAt{};
};

// Presses and lifts a finger on the middle of the main screen's start button, as a player taps it.
void TapStart(engine::Engine& engine) {
  const game::UIManager* ui = game::UIManager::Instance().Get();
  const game::MainScreen* main = ui != nullptr ? ui->mainScreen.Get() : nullptr;
  const engine::Button* button = main != nullptr ? main->startButton.Get() : nullptr;
  const engine::RectTransform* rect = button != nullptr ? button->GetComponent<engine::RectTransform>() : nullptr;
  if (rect == nullptr)
    throw engine::InvalidOperationError("PlayCommand::Screenshot(): the main screen has no start button");
  const std::array<glm::vec3, 4> corners = rect->WorldCorners();
  const glm::vec2 middle = (glm::vec2(corners[0]) + glm::vec2(corners[2])) * 0.5f;
  engine::EventSystem& events = engine.GetSystem<engine::EventSystem>();
  events.PointerDown(0, middle);
  events.PointerUp(0, middle);
}

}  // namespace

int PlayCommand::Play(const Settings& settings) {
  // Without a display SDL may still find some other video device, or fail only after a wait: say it plainly.
  if (NoDisplay()) {
    fmt::print(stderr,
               "jetstack: no display to open the game's window on: neither DISPLAY nor WAYLAND_DISPLAY is set "
               "(SDL_VIDEODRIVER=offscreen runs it without one; `jetstack screenshot` draws a frame offscreen)\n");
    return 1;
  }
  auto loop = std::make_shared<PlayLoop>(settings);
  engine::SdlPlatform::RunFrames([loop] { return loop->Frame(); });
  return 0;
}

int PlayCommand::Screenshot(const Settings& settings) {
  engine::WindowSettings window;
  window.width = settings.width;
  window.height = settings.height;
  window.hidden = true;
  window.vsync = false;
  window.resizable = false;
  std::optional<Session> session;
  try {
    session.emplace(settings, window);
  } catch (const engine::InvalidOperationError& e) {
    fmt::print(stderr, "jetstack screenshot: no OpenGL context to draw in: {}\n", e.what());
    return 1;
  }
  engine::Engine& engine = session->game.Engine();
  session->platform.PumpEvents();  // the screen takes the window's size
  const double dt = engine.FixedDeltaTime();
  engine.RunFrame(dt);
  game::UIManager& ui = *game::UIManager::Instance();
  if (settings.shot == Shot::InGame || settings.seconds > 0.0) {
    TapStart(engine);
    game::GameplayManager& manager = session->game.Gameplay();
    game::Autopilot autopilot(manager);
    autopilot.Begin();
    const auto steps = static_cast<std::int64_t>(std::ceil(settings.seconds / dt - 1e-9));
    for (std::int64_t step = 0; step < steps && manager.Running(); ++step) {
      autopilot.Step();
      engine.RunFrame(dt);
    }
  }
  if (settings.shot == Shot::Main) ui.ShowMainScreen();
  if (settings.shot == Shot::Win) ui.ShowWinScreen();
  if (settings.shot == Shot::Lose) ui.ShowLoseScreen();
  engine.RunFrame(dt);
  const std::vector<engine::Camera*>& cameras = engine.GetSystem<engine::Screen>().Cameras();
  if (cameras.empty()) throw engine::InvalidOperationError("PlayCommand::Screenshot(): the scene has no camera");
  const engine::Picture image =
      engine::RenderToImage(engine, *cameras.front(), settings.width, settings.height, &session->renderer);
  engine::SavePng(image, settings.out);
  session->preferences.Save();
  fmt::print("jetstack screenshot: {} x {} written to {}\n", settings.width, settings.height, settings.out.string());
  return 0;
}
