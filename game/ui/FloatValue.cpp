/*
 * Fills an editor row with a float as culture-formatted text and passes later edits back to the
 * row's owner as parameter values.
 */
#include "game/ui/FloatValue.h"

#include <cstdint>
#include <string>

#include "engine/data/ConfiguratorAttribute.h"
#include "engine/data/Culture.h"
#include "engine/data/Reflection.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"

namespace game {

const engine::TypeInfo& FloatValue::StaticType() {
  static const engine::TypeInfo type = engine::TypeInfo::Builder<FloatValue>("FloatValue")
                                           .Base<PropertyValueBase>()
                                           .Field("inputField", &FloatValue::inputField)
                                           .Build();
  return type;
}

void FloatValue::Init(const std::string& propertyName, ParameterChanged onValueChange,
                      const ParameterValue& initialValue, const engine::ConfiguratorAttribute& /*attribute*/) {
  SetTitle(propertyName);
  engine::InputField& field = *inputField;
  // The text goes in before the handler is set, so a first Init does not report the initial value
  // as a change. std::get throws if the value does not hold a float.
  field.SetTextQuietly(engine::Culture::Current().FormatFloat(std::get<float>(initialValue)));
  // The callback is captured by copy, since the handler runs long after Init's argument is gone.
  listening.Set(inputField, [onValueChange](const std::string& text) {
    float value = 0;
    if (engine::Culture::Current().TryParseFloat(text, value)) onValueChange(ParameterValue(value));
  });
}

void FloatValue::OnDestroy() { listening.Reset(); }

}  // namespace game
