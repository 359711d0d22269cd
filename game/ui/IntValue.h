#pragma once

#include "engine/core/EventSubscription.h"
#include "engine/core/Ref.h"
#include "engine/ui/InputField.h"
#include "game/ui/PropertyValueBase.h"

namespace game {

// A parameter editor row for a 32-bit integer value.
//
//   {"type": "IntValue", "title": {"ref": "title", "component": "Text"},
//    "inputField": {"ref": "input", "component": "InputField"}}
//
// Shows the value as the current culture writes it; each change of the text that parses whole as an integer
// (white space around and a sign allowed) reports it, other text changes nothing.
class IntValue : public PropertyValueBase {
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
