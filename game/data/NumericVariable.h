#pragma once

#include <cstdint>

#include "engine/tasks/Task.h"
#include "game/data/Variable.h"

namespace game {

// A variable whose value can glide to a target, one set per frame, so that a counter visibly counts up or down.
template <class T>
class NumericVariable : public Variable<T> {
 public:
  static const engine::TypeInfo& StaticType();

  // Starts a glide from the current value to `targetValue` over `duration` seconds of game time and returns at
  // once; the value does not change during the call. At the end of every frame from this one on, while the game
  // time is below the end time, the value is set to Lerp(start value, target, fraction of the time gone by); then
  // it is set to the target exactly. Each of these is a full SetValue with both events.
  //
  // The start and end values and times belong to the variable: a second glide started while one runs takes them
  // over, and both then step with the second one's numbers and both set its target at the end. An error of a
  // listener ends the glide at once, without the final set, and is reported through engine::ReportUnhandledError;
  // so is a missing helper host (the end-of-frame wait comes back cancelled) or a missing engine. A glide whose
  // variable is destroyed ends quietly.
  void AnimateTo(T targetValue, float duration);

  // The value between a and b at fraction t; t is not clamped.
  virtual T Lerp(T a, T b, float t) const = 0;

 private:
  engine::Task<> Animate(T targetValue, float duration);
  // Game time (scaled engine seconds, read at the start of the frame), s.
  static float GameTime();

  T animationStartValue{};   // not stored
  T animationEndValue{};     // not stored
  float animationStart = 0;  // s of game time; not stored
  float animationEnd = 0;    // s of game time; not stored
};

extern template class NumericVariable<float>;
extern template class NumericVariable<std::int32_t>;
extern template class NumericVariable<std::int64_t>;

}  // namespace game
