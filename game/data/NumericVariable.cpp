/*
 * Moves a numeric variable to a target with a coroutine that sets one value per frame. AnimateTo
 * starts Animate under a label for error reports; Animate writes start, target and times into the
 * variable's fields, waits for the end of the frame, then steps through the derived class's Lerp.
 */
#include "game/data/NumericVariable.h"

#include <fmt/format.h>

#include "engine/core/Engine.h"
#include "engine/data/Reflection.h"
#include "game/helpers/TaskUtils.h"
#include "game/level/AssetLabel.h"

namespace game {

namespace {

template <class T>
constexpr const char* NumericName();
template <>
constexpr const char* NumericName<float>() {
  return "NumericVariable<float>";
}
template <>
constexpr const char* NumericName<std::int32_t>() {
  return "NumericVariable<int>";
}
template <>
constexpr const char* NumericName<std::int64_t>() {
  return "NumericVariable<long>";
}

}  // namespace

template <class T>
const engine::TypeInfo& NumericVariable<T>::StaticType() {
  static const engine::TypeInfo type =
      engine::TypeInfo::Builder<NumericVariable<T>>(NumericName<T>()).template Base<Variable<T>>().Build();
  return type;
}

template <class T>
float NumericVariable<T>::GameTime() {
  return static_cast<float>(engine::Engine::Current().Time());
}

template <class T>
void NumericVariable<T>::AnimateTo(T targetValue, float duration) {
  Animate(targetValue, duration).Forget(fmt::format("{} ({})", AssetLabel(*this), this->TypeName()));
}

template <class T>
engine::Task<> NumericVariable<T>::Animate(T targetValue, float duration) {
  // Held as a Ref because the variable may be destroyed during a wait; it is compared with nullptr
  // after each one, before a member is touched.
  const engine::Ref<NumericVariable> self(this);
  animationStartValue = this->Value();
  animationEndValue = targetValue;
  animationStart = GameTime();
  animationEnd = animationStart + duration;
  co_await SceneHelpers::TaskUtils::WaitForEndOfFrame();
  if (self == nullptr) co_return;
  // Every read goes to the shared fields: a glide started meanwhile has replaced them.
  while (GameTime() < animationEnd) {
    // From 2 s to 4 s, a time of 2.5 s gives 0.25. A duration of 0 never gets here, so nothing is
    // divided by zero and the target is set after the first wait.
    const float t = (GameTime() - animationStart) / (animationEnd - animationStart);
    this->SetValue(Lerp(animationStartValue, animationEndValue, t));
    co_await SceneHelpers::TaskUtils::WaitForEndOfFrame();
    if (self == nullptr) co_return;
  }
  this->SetValue(animationEndValue);
}

template class NumericVariable<float>;
template class NumericVariable<std::int32_t>;
template class NumericVariable<std::int64_t>;

}  // namespace game
