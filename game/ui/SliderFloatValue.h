#pragma once

#include "engine/core/EventSubscription.h"
#include "engine/core/Ref.h"
#include "engine/ui/Slider.h"
#include "game/ui/PropertyValueBase.h"

namespace engine {
class Text;
}  // namespace engine

namespace game {

// A parameter editor row for a float on a slider value.
//
//   {"type": "SliderFloatValue", "title": {"ref": "title", "component": "Text"},
//    "slider": {"ref": "slider", "component": "Slider"}, "text": {"ref": "number", "component": "Text"}}
//
// The slider spans the marker's Min to Max and shows the value clamped into it, the text the value itself; each
// move of the slider reports its value and shows it in the text.
class SliderFloatValue : public PropertyValueBase {
 public:
  static const engine::TypeInfo& StaticType();

  engine::Ref<engine::Slider> slider;
  engine::Ref<engine::Text> text;  // the value as a number

  void Init(const std::string& propertyName, ParameterChanged onValueChange, const ParameterValue& initialValue,
            const engine::ConfiguratorAttribute& attribute) override;

 private:
  void OnDestroy() override;
  void ShowNumber(float value) const;

  engine::EventSubscription<&engine::Slider::onValueChanged> listening;
};

}  // namespace game
