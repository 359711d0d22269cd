/*
 * Runs a float row made of a slider and a number text. Init sets the range, the position and the
 * text, then subscribes; each slider change goes first to the callback and then to the text.
 */
#include "game/ui/SliderFloatValue.h"

#include <cstdint>
#include <string>

#include "engine/data/ConfiguratorAttribute.h"
#include "engine/data/Culture.h"
#include "engine/data/Reflection.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"

namespace game {

const engine::TypeInfo& SliderFloatValue::StaticType() {
  static const engine::TypeInfo type = engine::TypeInfo::Builder<SliderFloatValue>("SliderFloatValue")
                                           .Base<PropertyValueBase>()
                                           .Field("slider", &SliderFloatValue::slider)
                                           .Field("text", &SliderFloatValue::text)
                                           .Build();
  return type;
}

void SliderFloatValue::Init(const std::string& propertyName, ParameterChanged onValueChange,
                            const ParameterValue& initialValue, const engine::ConfiguratorAttribute& attribute) {
  SetTitle(propertyName);
  engine::Slider& bar = *slider;
  const float value = std::get<float>(initialValue);
  // An attribute of another type leaves the slider's range as it was.
  if (const auto* range = dynamic_cast<const engine::SliderFloatFromConfiguratorAttribute*>(&attribute)) {
    // The range goes in before the value, which is clamped to it: with 0 to 10, a start of 12 puts
    // the slider at 10 while the text reads 12.
    bar.SetRange(range->Min, range->Max);
  }
  bar.SetValueQuietly(value);
  ShowNumber(value);
  // Captures this for ShowNumber, so OnDestroy must end the subscription.
  listening.Set(slider, [this, onValueChange](float changed) {
    onValueChange(ParameterValue(changed));
    ShowNumber(changed);
  });
}

void SliderFloatValue::OnDestroy() { listening.Reset(); }

void SliderFloatValue::ShowNumber(float value) const {
  if (engine::Text* number = text.Get()) number->SetText(engine::Culture::Current().FormatFloat(value));
}

}  // namespace game
