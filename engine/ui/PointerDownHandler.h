#pragma once

namespace engine {

struct PointerEventData;

// A component on a UI element that implements this hears from the EventSystem when a pointer goes down over the
// element and the element takes the press (it is the nearest element with a pointer handler, self first, above the
// topmost raycast target under the pointer).
// Only components that are active and enabled hear anything. Main thread only.
class PointerDownHandler {
 public:
  virtual void OnPointerDown(const PointerEventData& eventData) = 0;

 protected:
  virtual ~PointerDownHandler() = default;
};

}  // namespace engine
