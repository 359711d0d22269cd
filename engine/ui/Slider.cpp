/*
 * Turns presses and drags into a value within a range, and announces changes. Both pointer events
 * go through FollowPointer(), which maps the pointer's local x to a fraction of the width and
 * hands the result to SetValue(). Range changes end in SetValue() too, so clamping and the event
 * have one path; SetValueQuietly() is the part without the event.
 */
#include "engine/ui/Slider.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Errors.h"
#include "engine/core/SceneObject.h"
#include "engine/data/TypeInfo.h"
#include "engine/render/Camera.h"
#include "engine/ui/PointerEventData.h"
#include "engine/ui/RectTransform.h"

namespace engine {

namespace {

std::string RangeProblem(float minValue, float maxValue) {
  // Equal ends are valid and leave one possible value.
  const bool valid = std::isfinite(minValue) && std::isfinite(maxValue) && minValue <= maxValue;
  return valid ? std::string() : fmt::format("{} to {} is not a finite range with min <= max", minValue, maxValue);
}

}  // namespace

void CheckSliderValues(const Slider& slider, FieldProblems& problems) {
  problems.Check("maxValue", "Slider::SetRange()", RangeProblem(slider.minValue_, slider.maxValue_));
  // Infinity is let through, since clamping takes it to an end; NaN has no order and would survive
  // the clamp.
  if (std::isnan(slider.value_)) problems.Check("value", "Slider::SetValue()", "nan is not a value");
}

const TypeInfo& Slider::StaticType() {
  static const TypeInfo type = TypeInfo::Builder<Slider>("Slider")
                                   .Base<Widget>()
                                   .Field("minValue", &Slider::minValue_)
                                   .Field("maxValue", &Slider::maxValue_)
                                   .Field("value", &Slider::value_)
                                   .Check(&CheckSliderValues)
                                   .Build();
  return type;
}

void Slider::OnEnable() {
  StaticType().RequireValidValues(*this);
  // Must follow the check, as std::clamp needs min <= max. Assigned directly, so switching on
  // raises no event.
  value_ = std::clamp(value_, minValue_, maxValue_);
}

void Slider::SetRange(float minValue, float maxValue) {
  if (std::string problem = RangeProblem(minValue, maxValue); !problem.empty()) {
    throw InvalidOperationError(fmt::format("Slider::SetRange(): {}: {}", OwnerDescription(), problem));
  }
  minValue_ = minValue;
  maxValue_ = maxValue;
  // Narrowing 0 to 10 down to 0 to 5 with a value of 8 stores 5 and raises the event.
  SetValue(value_);
}

void Slider::SetMinValue(float minValue) {
  // SetRange() throws here, so the line below sees finite values only.
  if (!std::isfinite(minValue)) SetRange(minValue, maxValue_);  // refused with its message
  // From 0 to 1, a minimum of 5 gives 5 to 5; a maximum of 10 set next gives 5 to 10.
  SetRange(minValue, std::max(minValue, maxValue_));
}

void Slider::SetMaxValue(float maxValue) {
  if (!std::isfinite(maxValue)) SetRange(minValue_, maxValue);
  SetRange(std::min(minValue_, maxValue), maxValue);
}

void Slider::SetValue(float value) {
  const float before = value_;
  SetValueQuietly(value);
  // Compares after clamping: setting 12 twice on 0 to 10 raises the event at most once.
  if (value_ != before) onValueChanged.Invoke(value_);
}

void Slider::SetValueQuietly(float value) {
  if (std::isnan(value)) {
    throw InvalidOperationError(fmt::format("Slider::SetValue(): {}: nan is not a value", OwnerDescription()));
  }
  value_ = std::clamp(value, minValue_, maxValue_);
}

void Slider::OnPointerDown(const PointerEventData& eventData) { FollowPointer(eventData); }

void Slider::OnDrag(const PointerEventData& eventData) { FollowPointer(eventData); }

void Slider::FollowPointer(const PointerEventData& eventData) {
  if (!IsInteractable()) return;
  const RectTransform* rect = GetComponent<RectTransform>();
  glm::vec2 local;
  if (!rect || !rect->ScreenPointToLocal(eventData.position, eventData.pressCamera.Get(), local)) return;
  const Rect area = rect->LocalRect();
  // Written this way round so that a NaN width returns too, before the division.
  if (!(area.width > 0.0f)) return;
  // area.x is the left edge relative to the pivot: at width 200 with a centred pivot, local x = 50
  // gives (50 + 100) / 200 = 0.75, or 7.5 on 0 to 10.
  const float fraction = std::clamp((local.x - area.x) / area.width, 0.0f, 1.0f);
  SetValue(minValue_ + (maxValue_ - minValue_) * fraction);
}

}  // namespace engine
