#pragma once

namespace engine {

struct PointerEventData;

// A component on a UI element that implements this hears from the EventSystem when the pointer that pressed the
// element is lifted, wherever that happens.
// Only components that are active and enabled hear anything. Main thread only.
class PointerUpHandler {
 public:
  virtual void OnPointerUp(const PointerEventData& eventData) = 0;

 protected:
  virtual ~PointerUpHandler() = default;
};

}  // namespace engine
