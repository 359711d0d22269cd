/*
 * Moves an object endlessly along a line or a circle. OnFirstFrame starts a task that either sets
 * up the circle's state, which OnFrame then advances, or builds one or two tween loops that run on
 * their own. OnEnable and OnDisable resume and pause those loops once they exist, and OnDestroy
 * stops and frees them. The object can disappear during the task's waits, so the task checks for
 * that after each one before touching members.
 */
#include "game/level/MovingObject.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "engine/anim/AnimationStateMachine.h"
#include "engine/anim/TweenSequence.h"
#include "engine/core/Engine.h"
#include "engine/core/MathUtils.h"
#include "engine/data/EnumInfo.h"
#include "engine/data/FieldProblems.h"
#include "engine/data/Reflection.h"
#include "game/helpers/TaskUtils.h"

namespace game {

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kDegToRad = 0.017453292f;
constexpr float kRadToDeg = 57.29578f;

// True for an empty string as well. The unsigned char parameter matters: std::isspace is undefined
// for negative values, which a plain char can hold.
bool IsBlank(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

void CheckMovingObjectValues(const MovingObject& mover, engine::FieldProblems& problems) {
  // The comparison is exact, so even a y of 0.001 is a problem.
  problems.Check("circleCenterOffset", "MovingObject::circleCenterOffset",
                 mover.circleCenterOffset.y == 0.0f
                     ? std::string()
                     : fmt::format("y is {}; the circle is horizontal, so y must be 0", mover.circleCenterOffset.y));
}

}  // namespace

const engine::EnumInfo& ReflectEnum(MovingObject::MovementType*) {
  static const engine::EnumInfo info{"MovingObject.MovementType", {{"Linear", 0}, {"Circular", 1}}};
  return info;
}

const engine::TypeInfo& MovingObject::StaticType() {
  static const engine::TypeInfo type =
      engine::TypeInfo::Builder<MovingObject>("MovingObject")
          .Field("movementType", &MovingObject::movementType)
          .Field("movementDuration", &MovingObject::movementDuration)
          .Field("faceMovementDirection", &MovingObject::faceMovementDirection)
          .Field("movement", &MovingObject::movement)
          .Field("waitDuration", &MovingObject::waitDuration)
          .Field("ease", &MovingObject::ease)
          .Field("circleCenterOffset", &MovingObject::circleCenterOffset)
          .Field("rotateToLeft", &MovingObject::rotateToLeft)
          .Field("animator", &MovingObject::animator)
          .Field("animationMovementTrigger", &MovingObject::animationMovementTrigger)
          .Field("animationMovementSpeedVariable", &MovingObject::animationMovementSpeedVariable)
          .Field("animationMovementSpeedMultiplier", &MovingObject::animationMovementSpeedMultiplier)
          .Check(&CheckMovingObjectValues)
          .Build();
  return type;
}

void MovingObject::StopMovement() { SetEnabled(false); }

void MovingObject::OnEnable() {
  if (movementDuration <= 0.0f) {
    SetEnabled(false);
    return;
  }
  if (tween && tween->IsActive() && !tween->IsPlaying()) tween->Resume();
  if (rotationTween && rotationTween->IsActive() && !rotationTween->IsPlaying()) rotationTween->Resume();
}

void MovingObject::OnDisable() {
  if (tween && tween->IsPlaying()) tween->Pause();
  if (rotationTween && rotationTween->IsPlaying()) rotationTween->Pause();
}

void MovingObject::OnDestroy() {
  if (tween) tween->Stop();
  if (rotationTween) rotationTween->Stop();
  tween.reset();
  rotationTween.reset();
}

void MovingObject::OnFirstFrame() { StartMovement().Forget(OwnerDescription()); }

// The result also decides whether the speed is fed: without an animator or a trigger name, both
// kinds of mover leave animationMovementSpeedVariable alone.
bool MovingObject::FireMovementTrigger() {
  engine::AnimationStateMachine* machine = animator.Get();
  if (!machine || IsBlank(animationMovementTrigger)) return false;
  machine->SetTrigger(animationMovementTrigger);
  return true;
}

void MovingObject::PlayLoop(engine::TweenSequence& loop) const {
  loop.Play();
  // Switched off during the wait before it: it keeps its place until switched on, like a loop paused then.
  if (!IsActiveAndEnabled()) loop.Pause();
}

engine::Task<> MovingObject::StartMovement() {
  // StartCircular divides by movementDuration, so a zero must not get that far.
  if (movementDuration <= 0.0f) {
    SetEnabled(false);
    co_return;
  }
  // After a wait `this` may be gone. The reference is tested first, so IsBeingDestroyed is called
  // only on an object that still exists.
  const engine::Ref<MovingObject> self(this);
  engine::Transform& transform = GetTransform();
  // Taken before any wait: both ends of the line, or the circle's centre, are measured from here.
  lastPosition = initialPosition = transform.Position();
  if (movementType == MovementType::Circular) {
    StartCircular();
    co_return;
  }
  if (movementType != MovementType::Linear) co_return;

  engine::SceneObject& object = GetSceneObject();
  const glm::vec3 endPosition = initialPosition + movement;
  // A movement of zero length has no direction to look along, so the rotation is left as it is.
  if (faceMovementDirection && glm::dot(movement, movement) > 0.0f) {
    transform.SetRotation(engine::LookRotation(endPosition - initialPosition));
  }
  // With movementDuration 2 and waitDuration 0.2 this is min(2.2, 0.5) = 0.5. The pause of 0.2 is
  // shorter than that, so the turns go into a loop of their own. With waitDuration 1 they fit into
  // the pauses of the main loop.
  const float realMinRotationDuration = std::min(movementDuration + waitDuration, MinRotationDuration);
  const bool splitRotationTween = faceMovementDirection && waitDuration < realMinRotationDuration;
  if (waitDuration > 0.0f) {
    co_await SceneHelpers::TaskUtils::WaitForSeconds(waitDuration * 0.5f);
    if (self == nullptr || IsBeingDestroyed()) co_return;
  }

  tween = std::make_unique<engine::TweenSequence>();
  const bool turnInPause = faceMovementDirection && !splitRotationTween;
  // A turn takes the place of the interval and lasts just as long, so the loop's period is the
  // same either way. Without a pause or a turn nothing is appended and the moves follow each other
  // directly.
  auto atEnd = [&](const glm::vec3& faceTowards) {
    if (turnInPause) {
      tween->Append(engine::Tween::TurnTo(object, faceTowards, waitDuration, ease));
    } else if (waitDuration > 0.0f) {
      tween->AppendInterval(waitDuration);
    }
  };
  tween->Append(engine::Tween::MoveTo(object, endPosition, movementDuration, ease));
  atEnd(initialPosition);
  tween->Append(engine::Tween::MoveTo(object, initialPosition, movementDuration, ease));
  atEnd(endPosition);
  tween->SetLoops(engine::TweenSequence::kEndless);
  PlayLoop(*tween);

  if (FireMovementTrigger()) updateAnimationSpeed = !IsBlank(animationMovementSpeedVariable);
  if (!splitRotationTween) co_return;

  co_await SceneHelpers::TaskUtils::WaitForSeconds((realMinRotationDuration - waitDuration) * 0.5f);
  if (self == nullptr || IsBeingDestroyed()) co_return;
  // Cannot drop below zero, apart from rounding, because the turn time is capped at
  // movementDuration + waitDuration. For 2 and 0.2 it is 1.7: started 0.15 s after the main loop,
  // the first turn runs from 1.85 to 2.35, centred on the pause from 2.0 to 2.2. Both loops last
  // 4.4 s, so they stay in step.
  const float idle = movementDuration + waitDuration - realMinRotationDuration;
  rotationTween = std::make_unique<engine::TweenSequence>();
  rotationTween->AppendInterval(idle)
      .Append(engine::Tween::TurnTo(object, initialPosition, realMinRotationDuration, ease))
      .AppendInterval(idle)
      .Append(engine::Tween::TurnTo(object, endPosition, realMinRotationDuration, ease))
      .SetLoops(engine::TweenSequence::kEndless);
  PlayLoop(*rotationTween);
}

void MovingObject::StartCircular() {
  circleCenter = initialPosition + circleCenterOffset;
  radius = glm::length(circleCenterOffset);
  timeMultiplier = (rotateToLeft ? kTwoPi : -kTwoPi) / movementDuration;
  // The negated offset points from the centre to the object, which gives the starting angle. For
  // the default offset (0, 0, -1) it is (0, 0, 1), so 90 degrees, and the first computed position
  // is the starting one.
  const float x = -circleCenterOffset.x, z = -circleCenterOffset.z;
  // Negating zeros gives negative zeros, for which atan2 returns half a turn, so a zero offset is
  // set to angle 0 explicitly.
  const float degrees = (x == 0.0f && z == 0.0f) ? 0.0f : std::atan2(z, x) * kRadToDeg;
  currentAngle = degrees * kDegToRad;
  lastUpdateTime = GetEngine().Time();
  if (FireMovementTrigger() && !IsBlank(animationMovementSpeedVariable)) {
    // The speed on the circle is constant, circumference over duration, so it is set once and
    // updateAnimationSpeed stays false. Radius 1 and duration 4 give about 1.57 units/s before the
    // multiplier.
    animator->SetFloat(animationMovementSpeedVariable,
                       animationMovementSpeedMultiplier * (radius * kTwoPi / movementDuration));
  }
}

void MovingObject::UpdateCircularMovement() {
  const double now = GetEngine().Time();
  // Subtracted as doubles and narrowed to float only afterwards: engine time grows large, and a
  // float of it would lose the small step between frames.
  const double elapsed = now - lastUpdateTime;
  if (!(elapsed > 0.0)) return;
  // Wrapped so that the angle keeps its precision over long runs; the position is the same.
  currentAngle = std::fmod(currentAngle + static_cast<float>(elapsed) * timeMultiplier, kTwoPi);
  const glm::vec3 v(radius * std::cos(currentAngle), 0.0f, radius * std::sin(currentAngle));
  engine::Transform& transform = GetTransform();
  transform.SetPosition(circleCenter + v);
  if (faceMovementDirection) {
    // Turning +x onto the radius vector carries the object's +z axis onto the tangent. At angle 0,
    // moving left, v lies along +x, the rotation is the identity and +z is the direction of
    // travel. Moving the other way needs the opposite tangent, hence -v.
    transform.SetRotation(engine::FromToRotation(glm::vec3(1.0f, 0.0f, 0.0f), rotateToLeft ? v : -v));
  }
  lastUpdateTime = now;
}

void MovingObject::OnFrame() {
  if (movementType == MovementType::Circular) UpdateCircularMovement();
  if (!updateAnimationSpeed) return;
  const float dt = static_cast<float>(GetEngine().DeltaTime());
  // A frame of no length has no speed: the parameter keeps its last value.
  if (!(dt > 0.0f)) return;
  engine::AnimationStateMachine* machine = animator.Get();
  if (!machine) return;
  const glm::vec3 position = GetTransform().Position();
  // Measured from the distance really covered, so it follows the easing and falls to 0 in the
  // pauses. A step of 0.1 units in 0.02 s is 5 units/s; a multiplier of 0.5 makes that 2.5.
  machine->SetFloat(animationMovementSpeedVariable,
                    glm::distance(lastPosition, position) / dt * animationMovementSpeedMultiplier);
  lastPosition = position;
}

}  // namespace game
