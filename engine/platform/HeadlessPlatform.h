#pragma once

#include <functional>
#include <vector>

#include "engine/platform/PlatformEvent.h"
#include "engine/platform/WindowSettings.h"

namespace engine {

class Engine;
class PlatformListener;

// The platform of runs without a device (tests, headless races, validation), with SdlPlatform's calls: a virtual
// clock of fixed frames, input scripted through Post(), no window and no drawing. The haptic service stays the
// silent headless one.
class HeadlessPlatform {
 public:
  // Sets the engine's Screen to the settings' size.
  void Init(Engine& engine, const WindowSettings& settings = {});
  void Shutdown();
  bool Initialised() const { return engine_ != nullptr; }

  void SetListener(PlatformListener* listener) { listener_ = listener; }
  void SetSaveHook(std::function<void()> hook) { saveHook_ = std::move(hook); }

  // Queues an event for the next PumpEvents.
  void Post(const PlatformEvent& event) { queued_.push_back(event); }
  // Asks to quit: the next PumpEvents runs the save hook and returns false.
  void RequestQuit() { quitAsked_ = true; }

  // Delivers the queued events in order; false once quit was asked.
  bool PumpEvents();
  // The fixed frame length, seconds (default 1/60).
  double NewFrame() { return frameSeconds_; }
  void SetFrameSeconds(double seconds) { frameSeconds_ = seconds; }
  void Present() {}

  bool Paused() const { return false; }
  bool QuitRequested() const { return quit_; }
  void StartTextInput() { textInput_ = true; }
  void StopTextInput() { textInput_ = false; }
  bool TextInputActive() const { return textInput_; }

  int PixelWidth() const { return width_; }
  int PixelHeight() const { return height_; }

 private:
  Engine* engine_ = nullptr;
  PlatformListener* listener_ = nullptr;
  std::function<void()> saveHook_;
  std::vector<PlatformEvent> queued_;
  std::vector<PlatformEvent> delivering_;
  double frameSeconds_ = 1.0 / 60.0;
  int width_ = 0, height_ = 0;
  bool quitAsked_ = false, quit_ = false, textInput_ = false;
};

}  // namespace engine
