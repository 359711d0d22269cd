/*
 * Turns one pointer's press, drags and release into a knob position and two published slot values.
 * Everything is measured from referencePosition, the current centre, which a press moves in
 * dynamic mode and a drag moves in floating mode. The touching flag and currentPointerId decide
 * which events count. OnCreate must run before any event, since converting screen points needs the
 * rectangle it stores. Release and switch-off both end in ResetJoystick.
 */
#include "game/ui/UIJoystick.h"

#include <algorithm>
#include <glm/geometric.hpp>

#include "engine/core/SceneObject.h"
#include "engine/data/Reflection.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/ui/PointerEventData.h"
#include "engine/ui/RectTransform.h"
#include "game/ui/BoolSlot.h"
#include "game/ui/VectorSlot.h"

namespace game {

const engine::TypeInfo& UIJoystick::StaticType() {
  static const engine::TypeInfo type = engine::TypeInfo::Builder<UIJoystick>("UIJoystick")
                                           .Field("handle", &UIJoystick::handle)
                                           .Field("background", &UIJoystick::background)
                                           .Field("radiusIsScreenPercent", &UIJoystick::radiusIsScreenPercent)
                                           .Field("radius", &UIJoystick::radius)
                                           .Field("dynamic", &UIJoystick::dynamic)
                                           .Field("floating", &UIJoystick::floating)
                                           .Field("releaseButton", &UIJoystick::releaseButton)
                                           .Field("axis", &UIJoystick::axis)
                                           .Build();
  return type;
}

float UIJoystick::Radius() const {
  if (!radiusIsScreenPercent) return radius;
  // Worked out on each call, so it follows a change of screen width: radius 0.1 on a width of 1080
  // gives 108.
  return radius * static_cast<float>(GetEngine().GetSystem<engine::Screen>().Width());
}

void UIJoystick::OnCreate() {
  rectTransform = GetComponent<engine::RectTransform>();
  // A joystick without its knob (a bare one in a test scene) rests at its own origin.
  const glm::vec3 knob = handle != nullptr ? handle->GetSceneObject().GetTransform().LocalPosition() : glm::vec3(0.0f);
  referencePosition = {knob.x, knob.y};
  startPosition = {knob.x, knob.y, 0.0f};
  touching = false;
}

void UIJoystick::OnDisable() {
  // The centre must be restored before ResetJoystick, which puts the knob at referencePosition;
  // the other way round the knob would stay at the last press point.
  referencePosition = {startPosition.x, startPosition.y};
  if (engine::RectTransform* base = background.Get())
    base->GetSceneObject().GetTransform().SetLocalPosition(startPosition);
  ResetJoystick();
}

void UIJoystick::Reposition(const glm::vec2& delta) {
  handle->GetSceneObject().GetTransform().SetLocalPosition(glm::vec3(referencePosition + delta, 0.0f));
  background->GetSceneObject().GetTransform().SetLocalPosition(glm::vec3(referencePosition, 0.0f));
}

glm::vec2 UIJoystick::ToLocal(const engine::PointerEventData& eventData) const {
  glm::vec2 local{0.0f};
  rectTransform->ScreenPointToLocal(eventData.position, eventData.pressCamera.Get(), local);
  return local;
}

void UIJoystick::OnPointerDown(const engine::PointerEventData& eventData) {
  if (touching) return;
  touching = true;
  currentPointerId = eventData.pointerId;
  releaseButton->SetValue(true);
  // Without dynamic the centre stays put and the knob waits for the first drag. In neither case
  // does a press write the axis.
  if (dynamic) {
    referencePosition = ToLocal(eventData);
    Reposition(glm::vec2(0.0f));
  }
}

void UIJoystick::OnDrag(const engine::PointerEventData& eventData) {
  if (!touching || eventData.pointerId != currentPointerId) return;
  const glm::vec2 p = ToLocal(eventData);
  const glm::vec2 d = p - referencePosition;
  const float m = glm::length(d);
  const float r = Radius();
  // With radius 100 and d (300, 400), m is 500, v becomes (60, 80) and the axis (0.6, 0.8). The
  // test for m avoids dividing zero by zero when the finger is exactly on the centre.
  const glm::vec2 v = m > 0.0f ? d / m * std::clamp(m, 0.0f, r) : glm::vec2(0.0f);
  axis->SetValue(v / r);
  // Pulls the centre along the line to the finger until it is exactly r away. In the same example
  // it moves from (0, 0) to (240, 320), and adding v puts the knob right under the finger at (300,
  // 400).
  if (floating && m > r) referencePosition = p + (referencePosition - p) * (r / m);
  Reposition(v);
}

void UIJoystick::OnPointerUp(const engine::PointerEventData& eventData) {
  if (touching && eventData.pointerId == currentPointerId) ResetJoystick();
}

void UIJoystick::ResetJoystick() {
  // Each reference is tested on its own, so a missing knob or slot does not keep the others from
  // being reset. The centre is not moved here: after a dynamic press the knob rests where that
  // press was.
  if (engine::RectTransform* knob = handle.Get()) {
    knob->GetSceneObject().GetTransform().SetLocalPosition(glm::vec3(referencePosition, 0.0f));
  }
  if (BoolSlot* held = releaseButton.Get()) held->SetValue(false);
  if (VectorSlot* value = axis.Get()) value->SetValue(glm::vec2(0.0f));
  touching = false;
}

}  // namespace game
