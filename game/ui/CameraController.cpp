/*
 * Each after-frame step places the camera at the last known target position plus `offset`, adds
 * the shake and clamps the result to `bounds`. OnCreate seeds that state from the scene.
 * ChangeOffset and ChangeTarget only record a glide, and OnAfterFrame advances it from one frame
 * to the next. The Bounds reader stands ahead of StaticType because a template specialization must
 * be declared before its first use.
 */
#include "game/ui/CameraController.h"

#include <algorithm>
#include <glm/glm.hpp>
#include <limits>

#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/data/AnimationCurve.h"
#include "engine/data/Reflection.h"
#include "engine/data/ValueCodec.h"

namespace engine {

// bounds in designer data: {"center": [x, y, z], "extents": [x, y, z]}, extents being half the size; a member left
// out keeps its value (no limit on any axis by default).
template <>
struct FieldTraits<Bounds> {
  static constexpr FieldKind kind = FieldKind::Record;
  static std::string Describe() { return "a box {\"center\": [x, y, z], \"extents\": [x, y, z]}"; }
  static void Read(const nlohmann::json& value, Bounds& out, DataReader& reader) {
    if (!value.is_object()) ThrowExpected(Describe(), value);
    // Work on a copy, so that a bad second member leaves `out` untouched instead of half changed.
    // Starting from `out` is also what keeps the value of a member left out.
    Bounds read = out;
    for (const auto& [name, member] : value.items()) {
      glm::vec3* slot = name == "center" ? &read.center : name == "extents" ? &read.extents : nullptr;
      if (slot == nullptr) throw DataError("unknown member '" + name + "' in " + Describe());
      try {
        FieldTraits<glm::vec3>::Read(member, *slot, reader);
      } catch (DataError& e) {
        e.Prepend("." + name);
        throw;
      }
    }
    out = read;
  }
};

}  // namespace engine

namespace game {

// The curve lives until the program ends, so the pointer ChangeOffset stores to it cannot dangle.
const engine::AnimationCurve& CameraController::DefaultTransitionCurve() {
  // Flat tangents at both ends make the Hermite segment exactly 3t^2 - 2t^3.
  static const engine::AnimationCurve curve({{0.0f, 0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 0.0f, 0.0f}});
  return curve;
}

const engine::TypeInfo& CameraController::StaticType() {
  static const engine::TypeInfo type = engine::TypeInfo::Builder<CameraController>("CameraController")
                                           .Field("target", &CameraController::target)
                                           .Field("offset", &CameraController::offset)
                                           .Field("autoOffset", &CameraController::autoOffset)
                                           .Field("bounds", &CameraController::bounds)
                                           .Build();
  return type;
}

// With a finite center, infinite extents give limits of minus and plus infinity, so the clamp in
// OnAfterFrame changes nothing.
CameraController::CameraController() { bounds.extents = glm::vec3(std::numeric_limits<float>::infinity()); }

void CameraController::OnCreate() {
  const glm::vec3 camera = GetTransform().Position();
  if (target != nullptr) {
    targetPosition = target->GetTransform().Position();
    if (autoOffset) offset = camera - targetPosition;
  } else {
    // Without a target, pick the point that makes point plus offset equal the placed camera. A
    // camera at (0, 6, -8) with that same offset gets (0, 0, 0), and the first frame leaves it in
    // place.
    targetPosition = camera - offset;
  }
  // The resting offset must be set here, as ChangeTarget glides to it even if ChangeOffset was
  // never called.
  animateToOffset = offset;
}

void CameraController::OnAfterFrame() {
  const float dt = static_cast<float>(GetEngine().DeltaTime());
  if (animateOffsetProgress < 1.0f) {
    // A duration of 0 or less ends the glide on this frame; a negative one would otherwise run it backwards for good.
    animateOffsetProgress = animateOffsetDuration > 0 ? animateOffsetProgress + dt / animateOffsetDuration : 1.0f;
    if (animateOffsetProgress < 1.0f) {
      const float w =
          animateOffsetCurve != nullptr ? animateOffsetCurve->Evaluate(animateOffsetProgress) : animateOffsetProgress;
      // With w = 0.25, a glide from height 6 to height 10 stands at 10 * 0.25 + 6 * 0.75 = 7.
      offset = animateToOffset * w + animateFromOffset * (1.0f - w);
    } else {
      // Assign the end value itself, so the glide lands exactly whatever the curve gives at its
      // end.
      offset = animateToOffset;
    }
  }
  if (target != nullptr) targetPosition = target->GetTransform().Position();
  glm::vec3 p = targetPosition + offset;
  if (shakeDuration > 0) {
    p += engine::Random::InsideUnitSphere() * shakeAmount;
    shakeDuration -= dt;
  } else {
    shakeDuration = 0;
  }
  // Clamping comes after the shake, so jitter cannot push the camera out of bounds either.
  p = glm::clamp(p, bounds.Min(), bounds.Max());
  GetTransform().SetPosition(p);
}

void CameraController::ChangeOffset(const glm::vec3& newOffset, float transitionDuration,
                                    const engine::AnimationCurve* transitionCurve) {
  // Starting from the current offset lets a new glide interrupt a running one without a jump. The
  // curve is kept by pointer, so a caller's own curve must outlive the glide.
  animateFromOffset = offset;
  animateToOffset = newOffset;
  animateOffsetCurve = transitionCurve != nullptr ? transitionCurve : &DefaultTransitionCurve();
  animateOffsetDuration = transitionDuration;
  animateOffsetProgress = 0;
}

void CameraController::ChangeTarget(engine::SceneObject* newTarget, float transitionDuration,
                                    const engine::AnimationCurve* transitionCurve) {
  target = newTarget;
  if (target == nullptr) return;
  targetPosition = target->GetTransform().Position();
  // Re-express the camera's present place relative to the new target, so the switch itself moves
  // nothing. A camera at (0, 6, -8) and a target at (10, 0, 0) give (-10, 6, -8), from which the
  // glide starts.
  offset = GetTransform().Position() - targetPosition;
  ChangeOffset(animateToOffset, transitionDuration, transitionCurve);
}

void CameraController::Shake(float duration, float amount) {
  shakeDuration = duration;
  shakeAmount = amount;
}

}  // namespace game
