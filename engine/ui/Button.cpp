/*
 * Turns a pointer click into an onClick event, dropped without notice while the widget is not
 * interactable.
 */
#include "engine/ui/Button.h"

#include "engine/data/TypeInfo.h"

namespace engine {

const TypeInfo& Button::StaticType() {
  static const TypeInfo type = TypeInfo::Builder<Button>("Button").Base<Widget>().Build();
  return type;
}

void Button::OnPointerClick(const PointerEventData& /*eventData*/) {
  if (IsInteractable()) onClick.Invoke();
}

}  // namespace engine
