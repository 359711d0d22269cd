#pragma once

#include <glm/vec2.hpp>

namespace engine {

// One input or app event as the platform delivers it, before any UI dispatch. Plain data: no allocation.
struct PlatformEvent {
  enum class Kind {
    PointerDown,  // a touch or mouse button went down
    PointerMove,  // a pressed pointer moved
    PointerUp,    // a touch or mouse button came up (also a touch the device cancelled)
    TextInput,    // text typed while text input is on; `text` holds it
  };
  static constexpr int kMousePointer = -1;  // pointer id of the mouse; touches are 0, 1, … in press order
  static constexpr int kTextCapacity = 32;  // bytes of UTF-8, terminated; SDL delivers at most 31 per event

  Kind kind = Kind::PointerDown;
  int pointerId = kMousePointer;
  glm::vec2 position{0.0f};  // screen pixels, origin bottom-left
  char text[kTextCapacity] = {};
};

}  // namespace engine
