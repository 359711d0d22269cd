#pragma once

#include <glm/vec3.hpp>
#include <memory>
#include <string>

#include "engine/anim/Easing.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/tasks/Task.h"

namespace engine {
class AnimationStateMachine;
class TweenSequence;
class TypeInfo;
struct EnumInfo;
}  // namespace engine

namespace game {

// Keeps an obstacle moving for as long as it exists: back and forth between its starting position and a second
// point (Linear: eased moves, an optional pause at each end, optionally turning to face the way it is about to go),
// or around a horizontal circle at constant angular speed (Circular: one revolution per movementDuration,
// optionally facing along its travel). It can drive an animation state machine: a trigger fired when the motion
// starts and a float fed with the speed.
//
//   {"type": "MovingObject", "movementType": "Linear", "movement": [0, 0, 6], "waitDuration": 1,
//    "faceMovementDirection": true, "ease": "InOutSine"}
//
// Timing: the motion starts before the first frame (OnFirstFrame). A linear mover first waits half a pause, then
// plays its loop (TweenSequence, advanced from the next frame on); when the pause is shorter than the turn time
// (min(movementDuration + waitDuration, MinRotationDuration)) a second loop, started half the difference later,
// makes each turn that long, centred on the middle of the pause. Each turn takes its facing from where the object
// stands when that turn first starts. A circular mover sets its position every frame (OnFrame) from the engine
// time, so one switched off and on again jumps to where it would have been had it never stopped. The speed feed
// runs after the circular step in the same frame step and skips frames of no length.
//
// Switched off (StopMovement, or its segment inactive) the linear loops pause in place and go on when it is
// switched on; a non-positive movementDuration keeps it off. Destroying it stops both loops where they stand.
// The waits run on the helper host (SceneHelpers::TaskUtils). Designer data keeps circleCenterOffset horizontal
// (y = 0); loading refuses others, naming the field.
class MovingObject : public engine::Component {
 public:
  enum class MovementType { Linear = 0, Circular = 1 };

  static const engine::TypeInfo& StaticType();

  static constexpr float MinRotationDuration = 0.5f;  // s; the longest a turn at the end of a linear move may take

  MovementType movementType = MovementType::Linear;
  float movementDuration = 1.0f;                // s; linear: one move end to end; circular: one revolution; <= 0: off
  bool faceMovementDirection = false;           // turn to face the direction of travel
  glm::vec3 movement{1.0f, 0.0f, 0.0f};         // linear: far end relative to the start, world axes, units
  float waitDuration = 0.0f;                    // linear: s of pause at each end
  engine::Ease ease = engine::Ease::InOutQuad;  // linear: easing of every move and turn
  glm::vec3 circleCenterOffset{0.0f, 0.0f, -1.0f};  // circular: centre relative to the start, units; y = 0
  bool rotateToLeft = true;  // circular: true turns the angle from +x towards +z, false the other way
  engine::Ref<engine::AnimationStateMachine> animator;  // driven when set
  std::string animationMovementTrigger;                 // trigger fired once when the motion starts
  std::string animationMovementSpeedVariable;           // float fed with the speed
  float animationMovementSpeedMultiplier = 0.0f;        // parameter value per unit/s

  // Switches the component off; for scene events.
  void StopMovement();

  // The linear loops once made; nullptr before, for circular movers and after destruction.
  const engine::TweenSequence* Tween() const { return tween.get(); }
  const engine::TweenSequence* RotationTween() const { return rotationTween.get(); }
  // Circular: the angle on the circle, radians from +x towards +z, kept within one turn of 0.
  float CurrentAngle() const { return currentAngle; }
  const glm::vec3& CircleCenter() const { return circleCenter; }
  bool UpdatesAnimationSpeed() const { return updateAnimationSpeed; }

 protected:
  // Off again when movementDuration <= 0; otherwise the paused loops go on.
  void OnEnable() override;
  void OnDisable() override;
  void OnFirstFrame() override;
  void OnFrame() override;
  void OnDestroy() override;

 private:
  engine::Task<> StartMovement();
  void StartCircular();
  void UpdateCircularMovement();
  // Fires animationMovementTrigger when there is an animator and a trigger name.
  bool FireMovementTrigger();
  // Plays a loop just built, paused if the component is off by now.
  void PlayLoop(engine::TweenSequence& loop) const;

  glm::vec3 initialPosition{0.0f};
  std::unique_ptr<engine::TweenSequence> tween;
  std::unique_ptr<engine::TweenSequence> rotationTween;
  bool updateAnimationSpeed = false;
  glm::vec3 lastPosition{0.0f};
  glm::vec3 circleCenter{0.0f};
  float radius = 0.0f;
  float timeMultiplier = 0.0f;  // rad/s, signed
  float currentAngle = 0.0f;    // rad
  double lastUpdateTime = 0.0;  // s of engine time
};

const engine::EnumInfo& ReflectEnum(MovingObject::MovementType*);

}  // namespace game
