#pragma once

#include "engine/core/Event.h"
#include "engine/ui/DragHandler.h"
#include "engine/ui/PointerDownHandler.h"
#include "engine/ui/Widget.h"

namespace engine {

class FieldProblems;
class TypeInfo;

// A value between a minimum and a maximum, set from left to right across its object's RectTransform: a press
// puts the value under the pointer, and each drag of that pointer follows it (a pointer beyond an end gives that
// end). Only while interactable; without a RectTransform or with a width of 0 pointers change nothing.
//
// Designer data: {"type": "Slider", "minValue": 0, "maxValue": 1, "value": 0, "interactable": true}; the value is
// clamped into the range when the slider is switched on.
class Slider : public Widget, public PointerDownHandler, public DragHandler {
 public:
  static const TypeInfo& StaticType();

  // Raised with the new value by every change through a pointer or SetValue; not stored.
  Event<float> onValueChanged;

  float MinValue() const { return minValue_; }
  float MaxValue() const { return maxValue_; }
  // Finite, min <= max, else InvalidOperationError; the value is clamped into the new range (onValueChanged when
  // that changes it).
  void SetRange(float minValue, float maxValue);
  // One end at a time: an end passing the other takes it along, so setting both in either order gives that range.
  void SetMinValue(float minValue);
  void SetMaxValue(float maxValue);

  float Value() const { return value_; }
  // Clamped into [MinValue(), MaxValue()]; raises onValueChanged when the value changes. A value that is not a
  // number is an InvalidOperationError.
  void SetValue(float value);
  // The same without raising onValueChanged.
  void SetValueQuietly(float value);

  void OnPointerDown(const PointerEventData& eventData) override;
  void OnDrag(const PointerEventData& eventData) override;

 private:
  friend void CheckSliderValues(const Slider& slider, FieldProblems& problems);

  void OnEnable() override;
  void FollowPointer(const PointerEventData& eventData);

  float minValue_ = 0.0f;
  float maxValue_ = 1.0f;
  float value_ = 0.0f;
};

}  // namespace engine
