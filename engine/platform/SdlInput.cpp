/*
 * Translates SDL input into pointer and text events in drawable pixels, with y growing upwards
 * from the bottom edge. Translate keeps which pointers are down and where each was last seen;
 * ReleaseAll uses that state to end presses whose real release may never arrive. SetSizes has to
 * follow the window's size, since positions are scaled by it.
 */
#include "engine/platform/SdlInput.h"

#include <SDL.h>

#include <cstring>

#include "engine/platform/PlatformListener.h"

namespace engine {

// Sizes below 1 become 1, because Translate divides by the window's size.
void SdlInput::SetSizes(int windowWidth, int windowHeight, int pixelWidth, int pixelHeight) {
  windowWidth_ = windowWidth > 0 ? windowWidth : 1;
  windowHeight_ = windowHeight > 0 ? windowHeight : 1;
  pixelWidth_ = pixelWidth > 0 ? pixelWidth : 1;
  pixelHeight_ = pixelHeight > 0 ? pixelHeight : 1;
}

int SdlInput::TouchSlot(std::int64_t fingerId) const {
  for (int i = 0; i < kMaxTouches; ++i) {
    // A released slot keeps its old finger id, so the id counts only while the slot is down.
    if (fingerDown_[i] && fingers_[i] == fingerId) return i;
  }
  return -1;
}

void SdlInput::Pointer(PlatformEvent::Kind kind, int id, glm::vec2 position, PlatformListener& listener) {
  PlatformEvent event;
  event.kind = kind;
  event.pointerId = id;
  event.position = position;
  listener.OnPlatformEvent(event);
}

bool SdlInput::Translate(const SDL_Event& event, PlatformListener& listener) {
  using Kind = PlatformEvent::Kind;
  // Mouse coordinates are window coordinates from the top-left; touches fractions of the window from the top-left.
  const auto mousePixels = [&](int x, int y) {
    // In an 800 x 600 window with 1600 x 1200 pixels, mouse (100, 50) becomes (200, 1100).
    const float sx = static_cast<float>(pixelWidth_) / static_cast<float>(windowWidth_);
    const float sy = static_cast<float>(pixelHeight_) / static_cast<float>(windowHeight_);
    return glm::vec2(static_cast<float>(x) * sx, static_cast<float>(pixelHeight_) - static_cast<float>(y) * sy);
  };
  const auto touchPixels = [&](float x, float y) {
    return glm::vec2(x * static_cast<float>(pixelWidth_), (1.0f - y) * static_cast<float>(pixelHeight_));
  };
  switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT) return true;
      const bool down = event.type == SDL_MOUSEBUTTONDOWN;
      // This also drops a release whose press ReleaseAll has already ended.
      if (down == mouseDown_) return true;  // a second press without a release in between
      mouseDown_ = down;
      mouseAt_ = mousePixels(event.button.x, event.button.y);
      Pointer(down ? Kind::PointerDown : Kind::PointerUp, PlatformEvent::kMousePointer, mouseAt_, listener);
      return true;
    }
    case SDL_MOUSEMOTION:
      // Movement counts only as a drag: without a press nothing is delivered.
      if (event.motion.which == SDL_TOUCH_MOUSEID || !mouseDown_) return true;
      mouseAt_ = mousePixels(event.motion.x, event.motion.y);
      Pointer(Kind::PointerMove, PlatformEvent::kMousePointer, mouseAt_, listener);
      return true;
    case SDL_FINGERDOWN: {
      if (event.tfinger.touchId == SDL_MOUSE_TOUCHID) return true;
      if (TouchSlot(event.tfinger.fingerId) >= 0) return true;
      // With slots 0 and 2 held, the next finger gets 1. When all are held the loop delivers
      // nothing, and that finger's later events find no slot.
      for (int i = 0; i < kMaxTouches; ++i) {
        if (fingerDown_[i]) continue;
        fingerDown_[i] = true;
        fingers_[i] = event.tfinger.fingerId;
        fingerAt_[i] = touchPixels(event.tfinger.x, event.tfinger.y);
        Pointer(Kind::PointerDown, i, fingerAt_[i], listener);
        break;
      }
      return true;
    }
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      if (event.tfinger.touchId == SDL_MOUSE_TOUCHID) return true;
      const int slot = TouchSlot(event.tfinger.fingerId);
      // The finger never got a slot, or ReleaseAll has already released it.
      if (slot < 0) return true;
      fingerAt_[slot] = touchPixels(event.tfinger.x, event.tfinger.y);
      const bool up = event.type == SDL_FINGERUP;
      if (up) fingerDown_[slot] = false;
      Pointer(up ? Kind::PointerUp : Kind::PointerMove, slot, fingerAt_[slot], listener);
      return true;
    }
    case SDL_TEXTINPUT: {
      PlatformEvent text;
      text.kind = Kind::TextInput;
      // One byte is kept back for the terminator; longer text is cut.
      const std::size_t length = strnlen(event.text.text, PlatformEvent::kTextCapacity - 1);
      std::memcpy(text.text, event.text.text, length);
      text.text[length] = '\0';
      listener.OnPlatformEvent(text);
      return true;
    }
    default:
      // False lets SdlPlatform::ProcessEvent handle the event itself; true ends its work there.
      return false;
  }
}

// Each release is sent at the pointer's last known position. Flags are cleared before the listener
// is called, so a repeated call sends nothing more.
void SdlInput::ReleaseAll(PlatformListener& listener) {
  if (mouseDown_) {
    mouseDown_ = false;
    Pointer(PlatformEvent::Kind::PointerUp, PlatformEvent::kMousePointer, mouseAt_, listener);
  }
  for (int i = 0; i < kMaxTouches; ++i) {
    if (!fingerDown_[i]) continue;
    fingerDown_[i] = false;
    Pointer(PlatformEvent::Kind::PointerUp, i, fingerAt_[i], listener);
  }
}

}  // namespace engine
