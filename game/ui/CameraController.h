#pragma once

#include <glm/vec3.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/physics/Bounds.h"

namespace engine {
class AnimationCurve;
class Transform;
class TypeInfo;
}  // namespace engine

namespace game {

// Keeps its camera at `offset` from a followed scene object, glides to a new offset or target, shakes on request
// and keeps the camera inside `bounds`. It runs in the after-frame step, so it sees where the target ended up in
// that frame, and moves the camera's world position only, never its rotation.
//
//   {"type": "CameraController", "target": {"ref": "player"}, "offset": [0, 6, -8], "autoOffset": false,
//    "bounds": {"center": [0, 10, 0], "extents": [50, 10, 1000]}}
//
// Times are scaled game seconds: with the time scale at 0 glides and the shake timer stand still, while a running
// shake keeps jittering. The shake draws from the shared random generator. Main thread only.
class CameraController : public engine::Component {
 public:
  static constexpr float DefaultTransitionDuration = 0.5f;  // s
  static constexpr float DefaultShakeAmount = 0.7f;         // world units
  // 3t^2 - 2t^3 on [0, 1].
  static const engine::AnimationCurve& DefaultTransitionCurve();

  static const engine::TypeInfo& StaticType();
  CameraController();

  engine::Ref<engine::SceneObject> target;
  glm::vec3 offset{0.0f};   // camera position minus target position, world axes
  bool autoOffset = false;  // take offset from the camera's scene placement at creation
  engine::Bounds bounds;    // no limit by default (infinite half-size)

  // Follow another object (none stops following), gliding from where the camera is to the resting offset.
  // curve none means DefaultTransitionCurve.
  void ChangeTarget(engine::SceneObject* newTarget, float transitionDuration = DefaultTransitionDuration,
                    const engine::AnimationCurve* transitionCurve = nullptr);
  // Glide from the current offset to newOffset, starting with the next after-frame step. A duration of 0 or less
  // lands on newOffset at that step.
  void ChangeOffset(const glm::vec3& newOffset, float transitionDuration = DefaultTransitionDuration,
                    const engine::AnimationCurve* transitionCurve = nullptr);
  // Jitter by up to shakeAmount for shakeDuration seconds, replacing any running shake; 0 or less stops it.
  void Shake(float duration, float amount = DefaultShakeAmount);

  // Run-time state, for inspection.
  const glm::vec3& TargetPosition() const { return targetPosition; }
  const glm::vec3& RestingOffset() const { return animateToOffset; }
  bool InTransition() const { return animateOffsetProgress < 1.0f; }
  float ShakeTimeLeft() const { return shakeDuration; }

 private:
  void OnCreate() override;
  void OnAfterFrame() override;

  glm::vec3 targetPosition{0.0f};
  float shakeDuration = 0;  // s left
  float shakeAmount = 0;    // world units
  glm::vec3 animateFromOffset{0.0f};
  glm::vec3 animateToOffset{0.0f};
  float animateOffsetDuration = 0;  // s
  float animateOffsetProgress = 1;  // 1 or more: no glide runs
  const engine::AnimationCurve* animateOffsetCurve = nullptr;
};

}  // namespace game
