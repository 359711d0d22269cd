#pragma once

#include <cstdint>
#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/DragHandler.h"
#include "engine/ui/PointerDownHandler.h"
#include "engine/ui/PointerUpHandler.h"

namespace engine {
class RectTransform;
class TypeInfo;
}  // namespace engine

namespace game {

class BoolSlot;
class VectorSlot;

// The floating on-screen joystick of joystick mode, on its own UI element with two UI children, a base
// (`background`) and a knob (`handle`). While a finger holds it the knob follows the finger within Radius() of the
// centre and the deflection, at most 1 long, is published into `axis` on every move; `releaseButton` says whether
// it is held. Only the first finger counts: others are ignored until it is lifted. The input handler moves the whole
// joystick to the press point and hands it every press, drag and release (InputHandler), so the joystick's own
// images are no raycast targets.
//
//   {"type": "UIJoystick", "handle": {"ref": "knob", "component": "RectTransform"},
//    "background": {"ref": "base", "component": "RectTransform"}, "radiusIsScreenPercent": false, "radius": 100,
//    "dynamic": true, "floating": false, "releaseButton": {"asset": "ui/joystick-held.json"},
//    "axis": {"asset": "ui/joystick-axis.json"}}
//
// The scene must set handle, background, both slots, a RectTransform on the joystick's own object and a radius
// > 0; nothing of it is checked. Main thread only.
class UIJoystick : public engine::Component,
                   public engine::PointerDownHandler,
                   public engine::DragHandler,
                   public engine::PointerUpHandler {
 public:
  static const engine::TypeInfo& StaticType();

  engine::Ref<engine::RectTransform> handle;      // the knob, moved to the deflection
  engine::Ref<engine::RectTransform> background;  // the base, at the centre
  bool radiusIsScreenPercent = false;             // radius is a fraction of the screen width in pixels
  float radius = 0.0f;                            // the largest knob deflection; local units or a fraction
  bool dynamic = false;                           // each press moves the centre under the finger
  bool floating = false;                          // beyond the radius the centre is dragged behind the finger
  engine::Ref<BoolSlot> releaseButton;            // true while held
  engine::Ref<VectorSlot> axis;                   // the deflection, each component -1 to 1

  // radius x the screen width in pixels with radiusIsScreenPercent, else radius.
  float Radius() const;
  void DynamicSetRadiusValue(float value) { radius = value; }

  // Takes hold for the event's pointer unless a finger holds it already.
  void OnPointerDown(const engine::PointerEventData& eventData) override;
  // Moves the knob after the holding finger and publishes the deflection; other pointers are ignored.
  void OnDrag(const engine::PointerEventData& eventData) override;
  // The holding finger's release lets go (ResetJoystick); other pointers are ignored.
  void OnPointerUp(const engine::PointerEventData& eventData) override;

  bool Touching() const { return touching; }
  std::int32_t CurrentPointerId() const { return currentPointerId; }
  // The centre in the joystick's own local units.
  glm::vec2 ReferencePosition() const { return referencePosition; }

 protected:
  // Knob back to the centre as it stands, releaseButton false, axis (0, 0), not held.
  virtual void ResetJoystick();

 private:
  // Takes the rectangle and the knob's resting place.
  void OnCreate() override;
  // Base and knob back to the resting place, then ResetJoystick().
  void OnDisable() override;

  void Reposition(const glm::vec2& delta);
  glm::vec2 ToLocal(const engine::PointerEventData& eventData) const;

  glm::vec3 startPosition{0.0f};
  glm::vec2 referencePosition{0.0f};
  engine::Ref<engine::RectTransform> rectTransform;
  bool touching = false;
  std::int32_t currentPointerId = 0;
};

}  // namespace game
