#pragma once

#include <array>
#include <cstdint>

#include "engine/platform/PlatformEvent.h"

union SDL_Event;

namespace engine {

class PlatformListener;

// Turns SDL's mouse, finger and text events into PlatformEvents, counting each input once: touches come as finger
// events, so the mouse events SDL makes from them (and finger events it makes from the mouse) are dropped.
// Touches get the lowest free pointer id from 0 when pressed and keep it until released; a touch beyond
// kMaxTouches is ignored. Internal to the SDL platform.
class SdlInput {
 public:
  static constexpr int kMaxTouches = 10;

  // The window's size in SDL's window coordinates (mouse positions) and the drawable's in pixels.
  void SetSizes(int windowWidth, int windowHeight, int pixelWidth, int pixelHeight);
  // Delivers what `event` means to `listener`; true when it was an input event (delivered or dropped).
  bool Translate(const SDL_Event& event, PlatformListener& listener);
  // Releases every pressed pointer (the app lost focus): each gets its PointerUp.
  void ReleaseAll(PlatformListener& listener);

 private:
  int TouchSlot(std::int64_t fingerId) const;
  void Pointer(PlatformEvent::Kind kind, int id, glm::vec2 position, PlatformListener& listener);

  std::array<std::int64_t, kMaxTouches> fingers_{};
  std::array<bool, kMaxTouches> fingerDown_{};
  std::array<glm::vec2, kMaxTouches> fingerAt_{};
  bool mouseDown_ = false;
  glm::vec2 mouseAt_{0.0f};
  int windowWidth_ = 1, windowHeight_ = 1, pixelWidth_ = 1, pixelHeight_ = 1;
};

}  // namespace engine
