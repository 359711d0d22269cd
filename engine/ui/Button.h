#pragma once

#include "engine/core/Event.h"
#include "engine/ui/PointerClickHandler.h"
#include "engine/ui/Widget.h"

namespace engine {

class TypeInfo;

// Raises onClick when a pointer that pressed it is lifted over it, while interactable. Its look comes from an
// Image on the same object, which also makes it a raycast target.
//
// Designer data: {"type": "Button", "interactable": true}.
class Button : public Widget, public PointerClickHandler {
 public:
  static const TypeInfo& StaticType();

  Event<> onClick;  // not stored; handlers are added by code

  void OnPointerClick(const PointerEventData& eventData) override;
};

}  // namespace engine
