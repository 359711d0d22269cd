#pragma once

#include <fmt/format.h>

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/DragHandler.h"
#include "engine/ui/PointerClickHandler.h"
#include "engine/ui/PointerDownHandler.h"
#include "engine/ui/PointerEventData.h"
#include "engine/ui/PointerUpHandler.h"

namespace engine::uitest {

// Hears every pointer handler call of its element and writes "<object> <call> <pointer id> (x,y) from (x,y)",
// the event's position and press position, to a shared log; without a log it only counts.
class PointerRecorder : public Component,
                        public PointerDownHandler,
                        public DragHandler,
                        public PointerUpHandler,
                        public PointerClickHandler {
 public:
  explicit PointerRecorder(std::vector<std::string>* log = nullptr) : log_(log) {}

  void OnPointerDown(const PointerEventData& e) override { Note("down", e); }
  void OnDrag(const PointerEventData& e) override { Note("drag", e); }
  void OnPointerUp(const PointerEventData& e) override { Note("up", e); }
  void OnPointerClick(const PointerEventData& e) override { Note("click", e); }

  int calls = 0;

 private:
  void Note(const char* call, const PointerEventData& e) {
    ++calls;
    if (!log_) return;
    log_->push_back(fmt::format("{} {} {} ({},{}) from ({},{})", GetSceneObject().Name(), call, e.pointerId,
                                e.position.x, e.position.y, e.pressPosition.x, e.pressPosition.y));
  }

  std::vector<std::string>* log_;
};

}  // namespace engine::uitest
