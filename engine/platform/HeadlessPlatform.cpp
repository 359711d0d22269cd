/*
 * Runs the event pump without a device: posted events go to the listener in order, then a quit
 * request is acted on, once.
 */
#include "engine/platform/HeadlessPlatform.h"

#include <fmt/format.h>

#include "engine/core/Engine.h"
#include "engine/core/Errors.h"
#include "engine/platform/PlatformListener.h"
#include "engine/render/Screen.h"

namespace engine {

void HeadlessPlatform::Init(Engine& engine, const WindowSettings& settings) {
  // Checked before anything is stored, so a refused Init changes nothing.
  if (settings.width <= 0 || settings.height <= 0) {
    throw InvalidOperationError(fmt::format("HeadlessPlatform::Init(): {} x {} is not a screen size in pixels",
                                            settings.width, settings.height));
  }
  engine_ = &engine;
  width_ = settings.width;
  height_ = settings.height;
  engine.GetSystem<Screen>().SetSize(width_, height_);
  quitAsked_ = quit_ = false;
}

void HeadlessPlatform::Shutdown() {
  engine_ = nullptr;
  queued_.clear();
}

bool HeadlessPlatform::PumpEvents() {
  if (quit_) return false;
  // Events posted while delivering wait for the next pump.
  delivering_.swap(queued_);
  for (const PlatformEvent& event : delivering_) {
    if (listener_) listener_->OnPlatformEvent(event);
  }
  delivering_.clear();
  // Looked at after delivery, so a listener that calls RequestQuit ends this same pump; quit_ then
  // keeps the hook from running again until the next Init.
  if (quitAsked_) {
    quit_ = true;
    if (saveHook_) {
      try {
        saveHook_();
      } catch (...) {
        ReportUnhandledError("HeadlessPlatform save hook", std::current_exception());
      }
    }
  }
  return !quit_;
}

}  // namespace engine
