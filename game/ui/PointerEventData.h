#pragma once

#include <glm/vec2.hpp>

namespace game {

// One touch as the UI toolkit reports it to its press, drag and release handlers. Screen pixels, origin at the
// bottom left.
struct PointerEventData {
  int pointerId = -1;             // the mouse is -1, touches count from 0
  glm::vec2 pressPosition{0.0f};  // where the touch went down
  glm::vec2 position{0.0f};       // where it is now
};

}  // namespace game
