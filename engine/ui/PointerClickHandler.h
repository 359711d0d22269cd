#pragma once

namespace engine {

struct PointerEventData;

// A component on a UI element that implements this hears from the EventSystem when the pointer that pressed the
// element is lifted over that same element: after OnPointerUp, with the release event.
// Only components that are active and enabled hear anything. Main thread only.
class PointerClickHandler {
 public:
  virtual void OnPointerClick(const PointerEventData& eventData) = 0;

 protected:
  virtual ~PointerClickHandler() = default;
};

}  // namespace engine
