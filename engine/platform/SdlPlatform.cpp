#include "engine/platform/SdlPlatform.h"

#include <SDL.h>
#include <fmt/format.h>

#include <string>

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>

#include <exception>
#endif

#include "engine/core/Engine.h"
#include "engine/core/Errors.h"
#include "engine/platform/AudioService.h"
#include "engine/platform/PlatformListener.h"
#include "engine/platform/SdlHapticService.h"
#include "engine/render/Screen.h"

namespace engine {

namespace {

// Events go nowhere until a listener is set.
class NoListener final : public PlatformListener {
 public:
  void OnPlatformEvent(const PlatformEvent&) override {}
};

NoListener& Nowhere() {
  static NoListener none;
  return none;
}

// Phones have no windows: the app always fills the screen there.
#if defined(__ANDROID__) || defined(__IPHONEOS__)
constexpr bool kDeviceHasWindows = false;
#else
constexpr bool kDeviceHasWindows = true;
#endif

constexpr Uint32 kSubsystems = SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_HAPTIC;

}  // namespace

SdlPlatform::SdlPlatform() = default;
SdlPlatform::~SdlPlatform() { Shutdown(); }

void SdlPlatform::Init(Engine& engine, const WindowSettings& settings) {
  if (window_) throw InvalidOperationError("SdlPlatform::Init(): the platform is already open");
  if (settings.width <= 0 || settings.height <= 0) {
    throw InvalidOperationError(
        fmt::format("SdlPlatform::Init(): {} x {} is not a window size in pixels", settings.width, settings.height));
  }
  if (settings.hidden) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");  // the environment's choice still wins
  // Touches arrive as finger events; the mouse stays a mouse (pointer -1).
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "1");
  if (SDL_InitSubSystem(kSubsystems) != 0) {
    // The haptic subsystem is missing on some devices: go on without it.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
      throw InvalidOperationError(fmt::format("SdlPlatform::Init(): SDL: {}", SDL_GetError()));
    }
  }
  if (settings.hidden) SDL_ResetHint(SDL_HINT_VIDEODRIVER);  // chosen now; a later window picks its own
  const bool haptic = SDL_WasInit(SDL_INIT_HAPTIC) != 0;
  auto fail = [&](const char* what) {
    const std::string reason = SDL_GetError();
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    context_ = nullptr;
    window_ = nullptr;
    SDL_QuitSubSystem(haptic ? kSubsystems : (SDL_INIT_VIDEO | SDL_INIT_EVENTS));
    throw InvalidOperationError(fmt::format("SdlPlatform::Init(): {}: {}", what, reason));
  };

#ifdef __EMSCRIPTEN__
  // WebGL2: the browser offers ES contexts only.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
#else
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
#endif
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  if (settings.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (settings.fullscreen || !kDeviceHasWindows) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  if (settings.hidden) flags |= SDL_WINDOW_HIDDEN;
  window_ = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, settings.width,
                             settings.height, flags);
  if (!window_) fail("no window");
  context_ = SDL_GL_CreateContext(window_);
  if (!context_) fail("no OpenGL 3.3 core context");
  if (SDL_GL_MakeCurrent(window_, context_) != 0) fail("the OpenGL context cannot be made current");
  // Adaptive vsync where offered, else plain vsync; without either the display paces nothing and the frame clock
  // still measures real time.
  if (settings.vsync && SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
  if (!settings.vsync) SDL_GL_SetSwapInterval(0);

  engine_ = &engine;
  hidden_ = minimised_ = quit_ = false;
  resumed_ = true;
  UpdateSizes();
  haptics_ = std::make_unique<SdlHapticService>();
  HapticService::Install(haptics_.get());
}

void SdlPlatform::Shutdown() {
  if (!window_) return;
  if (listener_) input_.ReleaseAll(*listener_);
  if (haptics_) {
    if (&HapticService::Current() == haptics_.get()) HapticService::Install(nullptr);
    haptics_.reset();
  }
  if (Paused()) AudioService::Current().SetPaused(false);  // no window left to come back with
  SDL_StopTextInput();
  SDL_GL_DeleteContext(context_);
  SDL_DestroyWindow(window_);
  context_ = nullptr;
  window_ = nullptr;
  engine_ = nullptr;
  SDL_QuitSubSystem(SDL_WasInit(SDL_INIT_HAPTIC) ? kSubsystems : (SDL_INIT_VIDEO | SDL_INIT_EVENTS));
}

void SdlPlatform::UpdateSizes() {
  int windowWidth = 0, windowHeight = 0;
  SDL_GetWindowSize(window_, &windowWidth, &windowHeight);
  SDL_GL_GetDrawableSize(window_, &pixelWidth_, &pixelHeight_);
  if (pixelWidth_ <= 0 || pixelHeight_ <= 0) {
    pixelWidth_ = windowWidth;
    pixelHeight_ = windowHeight;
  }
  input_.SetSizes(windowWidth, windowHeight, pixelWidth_, pixelHeight_);
  if (engine_ && pixelWidth_ > 0 && pixelHeight_ > 0) engine_->GetSystem<Screen>().SetSize(pixelWidth_, pixelHeight_);
}

void SdlPlatform::RunSaveHook() {
  if (!saveHook_) return;
  try {
    saveHook_();
  } catch (...) {
    ReportUnhandledError("SdlPlatform save hook", std::current_exception());
  }
}

#ifdef __EMSCRIPTEN__
namespace {

// The browser's frame function, kept from RunFrames until it returns false.
std::function<bool()>& BrowserFrame() {
  static std::function<bool()> frame;
  return frame;
}

void RunBrowserFrame(void*) {
  bool more = false;
  try {
    more = BrowserFrame()();
  } catch (...) {
    ReportUnhandledError("SdlPlatform::RunFrames()", std::current_exception());
  }
  if (!more) {
    emscripten_cancel_main_loop();
    BrowserFrame() = nullptr;
  }
}

}  // namespace

void SdlPlatform::RunFrames(std::function<bool()> frame) {
  BrowserFrame() = std::move(frame);
  // 0 frames per second: on the page's animation frames, as the display refreshes. No simulated endless loop: the
  // caller returns and what `frame` owns lives on in it.
  emscripten_set_main_loop_arg(RunBrowserFrame, nullptr, 0, false);
}
#else
void SdlPlatform::RunFrames(std::function<bool()> frame) {
  while (frame()) {
  }
}
#endif

bool SdlPlatform::PumpEvents() {
  if (!window_) return false;
  SDL_Event event;
  while (!quit_ && SDL_PollEvent(&event)) ProcessEvent(event);
#ifndef __EMSCRIPTEN__
  // Hidden or minimised: sleep on the queue until the window comes back (or the app is asked to quit). The browser
  // stops calling its main loop by itself instead.
  while (!quit_ && Paused() && SDL_WaitEvent(&event)) ProcessEvent(event);
#endif
  return !quit_;
}

void SdlPlatform::ProcessEvent(const SDL_Event& event) {
  PlatformListener& listener = listener_ ? *listener_ : Nowhere();
  if (input_.Translate(event, listener)) return;
  switch (event.type) {
    case SDL_QUIT:
    case SDL_APP_TERMINATING:
      if (!quit_) {
        quit_ = true;
        RunSaveHook();
      }
      break;
    case SDL_APP_WILLENTERBACKGROUND:
      input_.ReleaseAll(listener);
      RunSaveHook();
      break;
    case SDL_APP_DIDENTERBACKGROUND:
      hidden_ = true;
      break;
    case SDL_APP_DIDENTERFOREGROUND:
      hidden_ = false;
      resumed_ = true;
      break;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_HIDDEN:
          if (!hidden_) RunSaveHook();
          hidden_ = true;
          input_.ReleaseAll(listener);
          break;
        case SDL_WINDOWEVENT_MINIMIZED:
          if (!minimised_) RunSaveHook();
          minimised_ = true;
          input_.ReleaseAll(listener);
          break;
        case SDL_WINDOWEVENT_SHOWN:
          hidden_ = false;
          resumed_ = true;
          break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
          minimised_ = false;
          resumed_ = true;
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          input_.ReleaseAll(listener);
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          if (window_) UpdateSizes();
          break;
        default:
          break;
      }
      break;
    default:
      break;
  }
  // Sound stops with the window and comes back with it.
  AudioService::Current().SetPaused(Paused());
}

double SdlPlatform::NewFrame() {
  const std::uint64_t now = SDL_GetPerformanceCounter();
  double dt = 0.0;
  if (!resumed_) dt = static_cast<double>(now - lastCounter_) / static_cast<double>(SDL_GetPerformanceFrequency());
  resumed_ = false;
  lastCounter_ = now;
  return dt;
}

void SdlPlatform::Present() {
  if (window_) SDL_GL_SwapWindow(window_);
}

void SdlPlatform::StartTextInput() { SDL_StartTextInput(); }
void SdlPlatform::StopTextInput() { SDL_StopTextInput(); }

}  // namespace engine
