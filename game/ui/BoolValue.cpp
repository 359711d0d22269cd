/*
 * Ties a toggle to a parameter row: Init() fills in the title and state, then passes later flips
 * to the caller's callback until OnDestroy() ends the subscription.
 */
#include "game/ui/BoolValue.h"

#include <cstdint>
#include <string>

#include "engine/data/ConfiguratorAttribute.h"
#include "engine/data/Culture.h"
#include "engine/data/Reflection.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"

namespace game {

const engine::TypeInfo& BoolValue::StaticType() {
  static const engine::TypeInfo type = engine::TypeInfo::Builder<BoolValue>("BoolValue")
                                           .Base<PropertyValueBase>()
                                           .Field("inputField", &BoolValue::inputField)
                                           .Build();
  return type;
}

void BoolValue::Init(const std::string& propertyName, ParameterChanged onValueChange,
                     const ParameterValue& initialValue, const engine::ConfiguratorAttribute& /*attribute*/) {
  SetTitle(propertyName);
  engine::Toggle& toggle = *inputField;
  // Done before subscribing, so the starting value is not reported as a change. The initial value
  // must hold a bool, or std::get throws.
  toggle.SetIsOnQuietly(std::get<bool>(initialValue));
  // The callback is captured by copy because the lambda outlives this call.
  listening.Set(inputField, [onValueChange](bool on) { onValueChange(ParameterValue(on)); });
}

void BoolValue::OnDestroy() { listening.Reset(); }

}  // namespace game
