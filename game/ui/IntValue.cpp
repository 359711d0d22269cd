/*
 * Fills an integer editor row and passes typed numbers on. Init writes the title and the formatted
 * starting value, then listens to the input field; only text that the current culture parses
 * reaches the callback. OnDestroy ends the listening.
 */
#include "game/ui/IntValue.h"

#include <cstdint>
#include <string>

#include "engine/data/ConfiguratorAttribute.h"
#include "engine/data/Culture.h"
#include "engine/data/Reflection.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"

namespace game {

const engine::TypeInfo& IntValue::StaticType() {
  static const engine::TypeInfo type = engine::TypeInfo::Builder<IntValue>("IntValue")
                                           .Base<PropertyValueBase>()
                                           .Field("inputField", &IntValue::inputField)
                                           .Build();
  return type;
}

void IntValue::Init(const std::string& propertyName, ParameterChanged onValueChange, const ParameterValue& initialValue,
                    const engine::ConfiguratorAttribute& /*attribute*/) {
  SetTitle(propertyName);
  engine::InputField& field = *inputField;
  // Throws std::bad_variant_access unless the value holds an int32; no conversion from float takes
  // place.
  field.SetTextQuietly(engine::Culture::Current().FormatInt(std::get<std::int32_t>(initialValue)));
  // The listener keeps its own copy of onValueChange, as the parameter ends with Init.
  listening.Set(inputField, [onValueChange](const std::string& text) {
    std::int32_t value = 0;
    if (engine::Culture::Current().TryParseInt(text, value)) onValueChange(ParameterValue(value));
  });
}

void IntValue::OnDestroy() { listening.Reset(); }

}  // namespace game
