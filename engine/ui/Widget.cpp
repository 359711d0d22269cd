/*
 * Builds the widget's type description and decides whether it may react.
 */
#include "engine/ui/Widget.h"

#include "engine/data/TypeInfo.h"
#include "engine/ui/CanvasGroup.h"

namespace engine {

const TypeInfo& Widget::StaticType() {
  static const TypeInfo type =
      TypeInfo::Builder<Widget>("Widget").Field("interactable", &Widget::interactable_).Build();
  return type;
}

bool Widget::IsInteractable() const {
  // Short-circuits left to right, so the canvas groups are consulted last.
  return interactable_ && IsActiveAndEnabled() && CanvasGroup::AllowsInteraction(GetSceneObject());
}

}  // namespace engine
