#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/anim/Easing.h"
#include "engine/core/Ref.h"

namespace engine {

class SceneObject;

// One timed step of a TweenSequence: move an object's world position to a point, turn it to face a point (world up
// kept up), or stay idle. The first time a step begins it reads the object's pose: a move its start position, a
// turn its start rotation and its target facing, from the direction to the point as seen from where the object
// stands then. Later repetitions replay those same values, so a loop repeats exactly.
class Tween {
 public:
  enum class Kind { Move, Turn, Idle };

  // seconds < 0 (or NaN) count as 0; a zero-length step goes straight to its end.
  static Tween MoveTo(SceneObject& object, const glm::vec3& worldPoint, float seconds, Ease ease = Ease::InOutQuad);
  static Tween TurnTo(SceneObject& object, const glm::vec3& worldPoint, float seconds, Ease ease = Ease::InOutQuad);
  static Tween Idle(float seconds);

  Kind GetKind() const { return kind_; }
  float Duration() const { return duration_; }
  Ease GetEase() const { return ease_; }
  const glm::vec3& Point() const { return point_; }

  // Reads the start values the first time; false when the object has been destroyed.
  bool Begin();
  // Poses the object at fraction t of the step (eased); t >= 1 puts it exactly on its target. False when the
  // object has been destroyed. An idle step touches nothing.
  bool Apply(float t);

 private:
  Tween(Kind kind, SceneObject* object, const glm::vec3& point, float seconds, Ease ease);

  Kind kind_;
  Ref<SceneObject> object_;
  glm::vec3 point_;
  float duration_;
  Ease ease_;
  bool captured_ = false;
  glm::vec3 fromPosition_{0.0f};
  glm::quat fromRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  glm::quat toRotation_{1.0f, 0.0f, 0.0f, 0.0f};
};

}  // namespace engine
