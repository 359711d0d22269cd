#pragma once

#include "engine/core/EventSubscription.h"
#include "engine/core/Ref.h"
#include "engine/ui/InputField.h"
#include "game/ui/PropertyValueBase.h"

namespace game {

// A parameter editor row for a float value.
//
//   {"type": "FloatValue", "title": {"ref": "title", "component": "Text"},
//    "inputField": {"ref": "input", "component": "InputField"}}
//
// Shows the value as the current culture writes it; each change of the text that parses whole as a float reports
// it, other text (a lone "-" on the way to a number, say) changes nothing.
class FloatValue : public PropertyValueBase {
 public:
  static const engine::TypeInfo& StaticType();

  engine::Ref<engine::InputField> inputField;

  void Init(const std::string& propertyName, ParameterChanged onValueChange, const ParameterValue& initialValue,
            const engine::ConfiguratorAttribute& attribute) override;

 private:
  void OnDestroy() override;

  engine::EventSubscription<&engine::InputField::onValueChanged> listening;
};

}  // namespace game
