#pragma once

#include <glm/vec2.hpp>

#include "engine/core/Ref.h"

namespace engine {

class Camera;

// One pointer as the EventSystem reports it to press, drag, release and click handlers. Positions are screen
// pixels with the origin at the bottom-left, x right and y up. Main thread only.
struct PointerEventData {
  static constexpr int kMousePointerId = -1;

  int pointerId = kMousePointerId;  // the mouse is -1, touches count from 0
  glm::vec2 pressPosition{0.0f};    // where the pointer went down
  glm::vec2 position{0.0f};         // where it is now
  glm::vec2 delta{0.0f};            // moved since the previous event of this pointer, pixels
  // The camera the pressed element is seen through; none for an element on a screen-space overlay canvas, whose
  // world units are screen pixels (RectTransform::ScreenPointToLocal takes it as it is).
  Ref<Camera> pressCamera;
  bool dragging = false;  // the pointer has moved past the drag threshold since it went down
};

}  // namespace engine
