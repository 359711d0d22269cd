#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"

namespace engine {
class TypeInfo;
}

namespace game {

// A fuel pickup on the course, and once a racer has touched it, a can in that racer's jetpack stack (Jetpack): the
// same object, moved onto the racer's back. One can holds one fuel unit; its fill indicator shows how much of the
// unit is left.
//
//   {"name": "Fuel", "components": [{"type": "Fuel", "particles": {"ref": "glow"},
//    "remainingFuel": {"ref": "fill"}}, {"type": "SphereCollider", "isTrigger": true}], "children": [
//    {"name": "Glow", "id": "glow", ...}, {"name": "Fill", "id": "fill", ...}]}
//
// The fill indicator is scaled along its local y axis from the bottom of the can; a can without one shows no fill.
class Fuel : public engine::Component {
 public:
  static const engine::TypeInfo& StaticType();

  engine::Ref<engine::SceneObject> particles;      // the idle effect, destroyed when picked up; may be none
  engine::Ref<engine::SceneObject> remainingFuel;  // the fill indicator; local y scale = fraction of the unit left

  // The pickup has been taken by a racer.
  bool PickedUp() const { return pickedUp; }

  // Takes the pickup off the course, in this order: PickedUp() turns true (so a second racer touching it in the same
  // moment takes nothing), the idle effect is destroyed, then every collider on the object and its active
  // descendants: switched off at once, so that nothing touches the can again, and destroyed at the end of the frame;
  // so is every TweenComponent there, so that the can stops its idle spin or bob.
  void SetPickedUp();
  // The fill indicator's local scale := (1, ratio, 1).
  void SetRemainingFuelRatio(float ratio);

 private:
  bool pickedUp = false;
};

}  // namespace game
