#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/platform/SdlInput.h"
#include "engine/platform/WindowSettings.h"

union SDL_Event;
struct SDL_Window;

namespace engine {

class Engine;
class PlatformListener;
class SdlHapticService;

// The device through SDL2: one window (full screen where the device has no windows) with an OpenGL 3.3 core
// context (OpenGL ES 3.0, i.e. WebGL2, in the browser), pointer and text events, haptics on SDL's rumble, and the app's
// comings and goings. Nothing else in the program calls SDL. The headless platform (HeadlessPlatform) offers the same
// calls.
//
// A frame of the main loop:
//   PumpEvents() → NewFrame() → engine.RunFrame(dt) → renderer.Render(…) → Present()
// PumpEvents delivers every pending event to the listener and keeps the engine's Screen at the drawable's size;
// while the window is hidden or minimised it sleeps on the event queue, so game time stands still and no frame is
// drawn. Present waits for the display's refresh when vsync is on.
//
// The save hook runs when the app goes to the background (or loses its window) and when it is asked to quit, on
// the main thread inside PumpEvents; an error it throws is reported and the platform goes on. The installed audio
// service (AudioService::Current()) is paused while Paused() and resumed when the window comes back.
class SdlPlatform {
 public:
  SdlPlatform();
  ~SdlPlatform();  // Shutdown()
  SdlPlatform(const SdlPlatform&) = delete;
  SdlPlatform& operator=(const SdlPlatform&) = delete;

  // Opens the window and its context and installs the haptic service. A hidden window uses SDL's offscreen video
  // driver unless SDL_VIDEODRIVER names another. InvalidOperationError ("SdlPlatform::Init(): …: <SDL's reason>")
  // when SDL, the window or an OpenGL 3.3 context cannot be made; nothing is left open then.
  void Init(Engine& engine, const WindowSettings& settings = {});
  // Closes everything Init opened, first telling the listener of every pointer still pressed (its PointerUp); safe
  // to call twice.
  void Shutdown();
  bool Initialised() const { return window_ != nullptr; }

  // The listener must outlive the platform or be unset first.
  void SetListener(PlatformListener* listener) { listener_ = listener; }
  void SetSaveHook(std::function<void()> hook) { saveHook_ = std::move(hook); }

  // Runs `frame` once per display frame until it returns false. On the desktop it returns then. In the browser the
  // page's animation frames call `frame` instead: RunFrames returns at once and keeps `frame` (and what it owns)
  // until it returns false, and an exception escaping `frame` is reported and ends the frames there.
  static void RunFrames(std::function<bool()> frame);

  // False once the app has been asked to quit (after the save hook ran).
  bool PumpEvents();
  // One event, as PumpEvents handles it (tests feed synthesised ones here).
  void ProcessEvent(const SDL_Event& event);
  // Real seconds since the last NewFrame, leaving out time spent paused; 0 on the first call.
  double NewFrame();
  void Present();

  bool Paused() const { return hidden_ || minimised_; }
  bool QuitRequested() const { return quit_; }
  // Text input for a focused input field: shows the on-screen keyboard where there is one.
  void StartTextInput();
  void StopTextInput();

  int PixelWidth() const { return pixelWidth_; }
  int PixelHeight() const { return pixelHeight_; }

 private:
  void UpdateSizes();
  void RunSaveHook();

  Engine* engine_ = nullptr;
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;  // SDL_GLContext
  std::unique_ptr<SdlHapticService> haptics_;
  SdlInput input_;
  PlatformListener* listener_ = nullptr;
  std::function<void()> saveHook_;
  int pixelWidth_ = 0, pixelHeight_ = 0;
  bool hidden_ = false, minimised_ = false, quit_ = false;
  bool resumed_ = true;  // the next NewFrame starts a fresh clock
  std::uint64_t lastCounter_ = 0;
};

}  // namespace engine
