#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/ui/ParameterValue.h"

namespace engine {
class ConfiguratorAttribute;
class Text;
class TypeInfo;
}  // namespace engine

namespace game {

// One row of the parameter editor: a title and a value widget (the derived rows). Init shows the label and the
// starting value and only then listens to the widget, so showing it calls nothing; the row then calls
// onValueChange with every value the player enters that it accepts.
//
//   {"type": "PropertyValueBase", "title": {"ref": "title", "component": "Text"}}
class PropertyValueBase : public engine::Component {
 public:
  static const engine::TypeInfo& StaticType();

  engine::Ref<engine::Text> title;

  // The base only sets the title; derived rows replace it whole. A value of another kind than the row's throws
  // std::bad_variant_access.
  virtual void Init(const std::string& propertyName, ParameterChanged onValueChange, const ParameterValue& initialValue,
                    const engine::ConfiguratorAttribute& attribute);

 protected:
  void SetTitle(const std::string& text) const;
};

}  // namespace game
