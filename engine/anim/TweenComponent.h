#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/anim/Easing.h"
#include "engine/core/Component.h"

namespace engine {

class TypeInfo;
struct EnumInfo;

// Plays one designer-configured idle tween on its own object, repeated without end: a spin about a local axis, a
// bob along it, or a pulse of its scale. Each period is one eased cycle: a spin turns `degrees` (360: a smooth
// full turn with Linear), a bob rises `height` and comes back, a pulse grows by the fraction `scale` and shrinks
// back. The motion is an offset from the object's local pose at its first frame.
//
//   {"type": "TweenComponent", "motion": "Bob", "height": 0.25, "period": 2, "ease": "InOutSine"}
//
// Steps once per frame (OnFrame) with the scaled frame time; switched off it holds still and goes on from there
// when switched on. Destroying it leaves the object where it stands. The clock is double precision and wrapped
// per period, so the motion does not drift. Designer data keeps `period` > 0 and `axis` non-zero; loading refuses
// others, naming the field.
class TweenComponent : public Component {
 public:
  enum class Motion { Spin, Bob, Pulse };

  static const TypeInfo& StaticType();

  Motion motion = Motion::Spin;
  glm::vec3 axis{0.0f, 1.0f, 0.0f};  // spin: about the object's own axis; bob: along the parent's; any length but 0
  float period = 1.0f;               // s per cycle, > 0
  float degrees = 360.0f;            // spin: turn per cycle
  float height = 0.25f;              // bob: units risen at the top of the cycle
  float scale = 0.1f;                // pulse: extra size at the peak, as a fraction of the rest scale
  Ease ease = Ease::InOutQuad;       // easing of each cycle (of each half of a bob or pulse)

  // Seconds played so far, wrapped into [0, period).
  double Phase() const { return clock_; }

 protected:
  void OnFirstFrame() override;
  void OnFrame() override;

 private:
  // Poses the object at clock_.
  void Apply();

  double clock_ = 0;
  glm::vec3 restPosition_{0.0f};
  glm::quat restRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 restScale_{1.0f};
};

const EnumInfo& ReflectEnum(TweenComponent::Motion*);

}  // namespace engine
