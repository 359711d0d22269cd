#pragma once

#include "engine/core/Event.h"
#include "engine/ui/PointerClickHandler.h"
#include "engine/ui/Widget.h"

namespace engine {

class TypeInfo;

// An on/off switch that flips when clicked (a pointer that pressed it is lifted over it), while interactable.
//
// Designer data: {"type": "Toggle", "isOn": false, "interactable": true}.
class Toggle : public Widget, public PointerClickHandler {
 public:
  static const TypeInfo& StaticType();

  // Raised with the new state by every change through a click or SetIsOn; not stored.
  Event<bool> onValueChanged;

  bool IsOn() const { return isOn_; }
  // Raises onValueChanged when the state changes.
  void SetIsOn(bool on);
  // Without raising onValueChanged.
  void SetIsOnQuietly(bool on) { isOn_ = on; }

  void OnPointerClick(const PointerEventData& eventData) override;

 private:
  bool isOn_ = false;
};

}  // namespace engine
