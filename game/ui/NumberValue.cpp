/*
 * Implements the float and the 32-bit integer row from one template. NumberText supplies what
 * differs between them: the registered name, the formatting and the parsing. Init shows the
 * starting value and then subscribes, and the listener drops text that does not parse.
 */
#include "game/ui/NumberValue.h"

#include <string>

#include "engine/data/ConfiguratorAttribute.h"
#include "engine/data/Culture.h"
#include "engine/data/Reflection.h"
#include "engine/ui/Text.h"

namespace game {
namespace {

// The registered name and the culture's writing and reading of each kind of number.
template <class Number>
struct NumberText;
// The general NumberText has no body, so a NumberValue of a kind without a specialization does not
// compile.
template <>
struct NumberText<float> {
  static constexpr const char* kTypeName = "FloatValue";
  static std::string Format(float value) { return engine::Culture::Current().FormatFloat(value); }
  static bool TryParse(const std::string& text, float& out) {
    return engine::Culture::Current().TryParseFloat(text, out);
  }
};
template <>
struct NumberText<std::int32_t> {
  static constexpr const char* kTypeName = "IntValue";
  static std::string Format(std::int32_t value) { return engine::Culture::Current().FormatInt(value); }
  static bool TryParse(const std::string& text, std::int32_t& out) {
    return engine::Culture::Current().TryParseInt(text, out);
  }
};

}  // namespace

template <class Number>
const engine::TypeInfo& NumberValue<Number>::StaticType() {
  // Each instantiation has its own static, so the two rows get separate type descriptions under
  // separate names.
  static const engine::TypeInfo type = engine::TypeInfo::Builder<NumberValue>(NumberText<Number>::kTypeName)
                                           .template Base<PropertyValueBase>()
                                           .Field("inputField", &NumberValue::inputField)
                                           .Build();
  return type;
}

template <class Number>
void NumberValue<Number>::Init(const std::string& propertyName, ParameterChanged onValueChange,
                               const ParameterValue& initialValue, const engine::ConfiguratorAttribute& /*attribute*/) {
  SetTitle(propertyName);
  // The variant must hold exactly Number: a float given to the integer row throws
  // std::bad_variant_access.
  inputField->SetTextQuietly(NumberText<Number>::Format(std::get<Number>(initialValue)));
  listening.Set(inputField, [onValueChange](const std::string& text) {
    Number value{};
    if (NumberText<Number>::TryParse(text, value)) onValueChange(ParameterValue(value));
  });
}

// The member templates are defined in this source file, so another kind of number needs its own
// instantiation here, beside its extern declaration in the header.
template class NumberValue<float>;
template class NumberValue<std::int32_t>;

}  // namespace game
