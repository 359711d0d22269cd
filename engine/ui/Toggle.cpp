/*
 * Flips a stored state on a click and announces real changes only.
 */
#include "engine/ui/Toggle.h"

#include "engine/data/TypeInfo.h"

namespace engine {

const TypeInfo& Toggle::StaticType() {
  static const TypeInfo type = TypeInfo::Builder<Toggle>("Toggle").Base<Widget>().Field("isOn", &Toggle::isOn_).Build();
  return type;
}

void Toggle::SetIsOn(bool on) {
  if (on == isOn_) return;
  // Stored before the event, so a listener calling IsOn() sees the new state.
  isOn_ = on;
  onValueChanged.Invoke(isOn_);
}

void Toggle::OnPointerClick(const PointerEventData& /*eventData*/) {
  if (IsInteractable()) SetIsOn(!isOn_);
}

}  // namespace engine
