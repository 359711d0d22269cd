#pragma once

#include <cstdint>

#include "engine/core/EventSubscription.h"
#include "engine/core/Ref.h"
#include "engine/ui/InputField.h"
#include "game/ui/PropertyValueBase.h"

namespace game {

// A parameter editor row for a number typed into a text input: FloatValue (a float) and IntValue (a 32-bit
// integer).
//
//   {"type": "FloatValue", "title": {"ref": "title", "component": "Text"},
//    "inputField": {"ref": "input", "component": "InputField"}}
//   {"type": "IntValue", ...the same fields}
//
// Shows the value as the current culture writes it; each change of the text that parses whole as a number of the
// row's kind (for an integer, white space around and a sign allowed) reports it, other text (a lone "-" on the way
// to a number, say) changes nothing.
template <class Number>
class NumberValue : public PropertyValueBase {
 public:
  static const engine::TypeInfo& StaticType();

  engine::Ref<engine::InputField> inputField;

  void Init(const std::string& propertyName, ParameterChanged onValueChange, const ParameterValue& initialValue,
            const engine::ConfiguratorAttribute& attribute) override;

 private:
  void OnDestroy() override { listening.Reset(); }

  engine::EventSubscription<&engine::InputField::onValueChanged> listening;
};

using FloatValue = NumberValue<float>;
using IntValue = NumberValue<std::int32_t>;

extern template class NumberValue<float>;
extern template class NumberValue<std::int32_t>;

}  // namespace game
