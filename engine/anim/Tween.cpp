#include "engine/anim/Tween.h"

#include <cmath>

#include "engine/core/MathUtils.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"

namespace engine {

namespace {

float NonNegative(float seconds) { return seconds > 0.0f ? seconds : 0.0f; }

}  // namespace

Tween::Tween(Kind kind, SceneObject* object, const glm::vec3& point, float seconds, Ease ease)
    : kind_(kind), object_(object), point_(point), duration_(NonNegative(seconds)), ease_(ease) {}

Tween Tween::MoveTo(SceneObject& object, const glm::vec3& worldPoint, float seconds, Ease ease) {
  return Tween(Kind::Move, &object, worldPoint, seconds, ease);
}

Tween Tween::TurnTo(SceneObject& object, const glm::vec3& worldPoint, float seconds, Ease ease) {
  return Tween(Kind::Turn, &object, worldPoint, seconds, ease);
}

Tween Tween::Idle(float seconds) { return Tween(Kind::Idle, nullptr, glm::vec3(0.0f), seconds, Ease::Linear); }

bool Tween::Begin() {
  if (kind_ == Kind::Idle) return true;
  SceneObject* object = object_.Get();
  if (!object) return false;
  if (captured_) return true;
  captured_ = true;
  const Transform& transform = object->GetTransform();
  fromPosition_ = transform.Position();
  fromRotation_ = transform.Rotation();
  // Facing the point with world up kept up; a point straight above or below (or on the object) keeps the facing.
  const glm::vec3 to = point_ - fromPosition_;
  toRotation_ = glm::dot(to, to) > 0.0f ? LookRotation(to) : fromRotation_;
  return true;
}

bool Tween::Apply(float t) {
  if (kind_ == Kind::Idle) return true;
  SceneObject* object = object_.Get();
  if (!object) return false;
  Transform& transform = object->GetTransform();
  const bool atEnd = t >= 1.0f;
  const float e = Easing::Evaluate(ease_, t);
  if (kind_ == Kind::Move) {
    transform.SetPosition(atEnd ? point_ : fromPosition_ + (point_ - fromPosition_) * e);
  } else {
    // Back and elastic curves overshoot: slerp extrapolates past the ends along the same arc.
    transform.SetRotation(atEnd ? toRotation_ : glm::normalize(glm::slerp(fromRotation_, toRotation_, e)));
  }
  return true;
}

}  // namespace engine
