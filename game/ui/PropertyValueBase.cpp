/*
 * Supplies the title shared by the editor rows. The base Init sets the label and ignores the
 * callback, value and attribute; derived rows override it and call SetTitle themselves.
 */
#include "game/ui/PropertyValueBase.h"

#include "engine/data/ConfiguratorAttribute.h"
#include "engine/data/Reflection.h"
#include "engine/ui/Text.h"

namespace game {

const engine::TypeInfo& PropertyValueBase::StaticType() {
  static const engine::TypeInfo type = engine::TypeInfo::Builder<PropertyValueBase>("PropertyValueBase")
                                           .Field("title", &PropertyValueBase::title)
                                           .Build();
  return type;
}

void PropertyValueBase::Init(const std::string& propertyName, ParameterChanged /*onValueChange*/,
                             const ParameterValue& /*initialValue*/,
                             const engine::ConfiguratorAttribute& /*attribute*/) {
  SetTitle(propertyName);
}

void PropertyValueBase::SetTitle(const std::string& text) const {
  // The title may be left unset; the row then goes without a label.
  if (engine::Text* label = title.Get()) label->SetText(text);
}

}  // namespace game
