#pragma once

namespace engine {

struct PointerEventData;

// A component on a UI element that implements this hears from the EventSystem about each move of the pointer
// that pressed the element, from the move that takes it past the drag threshold on.
// Only components that are active and enabled hear anything. Main thread only.
class DragHandler {
 public:
  virtual void OnDrag(const PointerEventData& eventData) = 0;

 protected:
  virtual ~DragHandler() = default;
};

}  // namespace engine
