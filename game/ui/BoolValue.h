#pragma once

#include "engine/core/EventSubscription.h"
#include "engine/core/Ref.h"
#include "engine/ui/Toggle.h"
#include "game/ui/PropertyValueBase.h"

namespace game {

// A parameter editor row for a bool value.
//
//   {"type": "BoolValue", "title": {"ref": "title", "component": "Text"},
//    "inputField": {"ref": "toggle", "component": "Toggle"}}
//
// Shows the value on the toggle; each flip reports the new state.
class BoolValue : public PropertyValueBase {
 public:
  static const engine::TypeInfo& StaticType();

  engine::Ref<engine::Toggle> inputField;

  void Init(const std::string& propertyName, ParameterChanged onValueChange, const ParameterValue& initialValue,
            const engine::ConfiguratorAttribute& attribute) override;

 private:
  void OnDestroy() override;

  engine::EventSubscription<&engine::Toggle::onValueChanged> listening;
};

}  // namespace game
