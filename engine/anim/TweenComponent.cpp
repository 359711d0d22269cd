/*
 * Turns a running clock into an offset from a remembered rest pose. OnFirstFrame checks the field
 * values and stores the local position, rotation and scale; OnFrame then moves clock_ on and calls
 * Apply, which computes the pose afresh from clock_ and the stored rest values. Nothing is added
 * to the previous frame's pose, so rounding cannot build up in the transform. The reflection code
 * above the component ties its fields to designer data and to the value check.
 */
#include "engine/anim/TweenComponent.h"

#include <fmt/format.h>

#include <cmath>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Transform.h"
#include "engine/data/EnumInfo.h"
#include "engine/data/FieldProblems.h"
#include "engine/data/TypeInfo.h"

namespace engine {

namespace {

void CheckTweenValues(const TweenComponent& tween, FieldProblems& problems) {
  problems.Check("period", "TweenComponent::period",
                 tween.period > 0.0f && std::isfinite(tween.period)
                     ? std::string()
                     : fmt::format("{} is not a period > 0", tween.period));
  // The squared length serves both tests. A NaN or infinite component makes it non-finite, and so
  // do components too large to square in a float; a zero vector gives 0, which has no direction to
  // normalize.
  const bool axisOk = std::isfinite(glm::dot(tween.axis, tween.axis)) && glm::dot(tween.axis, tween.axis) > 0.0f;
  problems.Check("axis", "TweenComponent::axis",
                 axisOk ? std::string()
                        : fmt::format("[{}, {}, {}] is not a direction", tween.axis.x, tween.axis.y, tween.axis.z));
}

}  // namespace

const EnumInfo& ReflectEnum(TweenComponent::Motion*) {
  // The numbers follow the declaration order of Motion, so reordering the enumerators means
  // changing them too.
  static const EnumInfo info{"TweenComponent.Motion", {{"Spin", 0}, {"Bob", 1}, {"Pulse", 2}}};
  return info;
}

const TypeInfo& TweenComponent::StaticType() {
  static const TypeInfo type = TypeInfo::Builder<TweenComponent>("TweenComponent")
                                   .Field("motion", &TweenComponent::motion)
                                   .Field("axis", &TweenComponent::axis)
                                   .Field("period", &TweenComponent::period)
                                   .Field("degrees", &TweenComponent::degrees)
                                   .Field("height", &TweenComponent::height)
                                   .Field("scale", &TweenComponent::scale)
                                   .Field("ease", &TweenComponent::ease)
                                   .Check(&CheckTweenValues)
                                   .Build();
  return type;
}

void TweenComponent::OnFirstFrame() {
  // A component set up in code is checked here by the same rules as designer data, before its pose
  // is read.
  StaticType().RequireValidValues(*this);
  const Transform& transform = GetTransform();
  restPosition_ = transform.LocalPosition();
  restRotation_ = transform.LocalRotation();
  restScale_ = transform.LocalScale();
}

void TweenComponent::OnFrame() {
  const double dt = GetEngine().DeltaTime();
  // Written as negated comparisons so that NaN stops here too. The fields are public and period
  // may change after the first frame; fmod by 0 would leave clock_ NaN for good.
  if (!(dt > 0.0) || !(period > 0.0f)) return;
  clock_ = std::fmod(clock_ + dt, static_cast<double>(period));
  Apply();
}

void TweenComponent::Apply() {
  const float phase = static_cast<float>(clock_ / static_cast<double>(period));
  // Bob and pulse go out in the first half of the cycle and back in the second.
  const float there = phase < 0.5f ? 2.0f * phase : 2.0f - 2.0f * phase;
  const glm::vec3 direction = glm::normalize(axis);
  Transform& transform = GetTransform();
  switch (motion) {
    case Motion::Spin:
      // The turn stands on the right of the rest rotation, so it applies first and the axis is the
      // object's own.
      transform.SetLocalRotation(restRotation_ *
                                 glm::angleAxis(glm::radians(degrees * Easing::Evaluate(ease, phase)), direction));
      break;
    case Motion::Bob:
      // With height 0.25, period 2 and Linear easing, clock 0.5 gives phase 0.25, there 0.5 and a
      // rise of 0.125; clock 1.5 gives the same on the way down.
      transform.SetLocalPosition(restPosition_ + direction * (height * Easing::Evaluate(ease, there)));
      break;
    case Motion::Pulse:
      transform.SetLocalScale(restScale_ * (1.0f + scale * Easing::Evaluate(ease, there)));
      break;
  }
}

}  // namespace engine
