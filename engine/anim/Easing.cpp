/*
 * Maps a progress value t to an eased one, and an Ease to its designer-data name. Evaluate settles
 * the ends of the range first, so the formulas behind it run only for t strictly between 0 and 1.
 * The power curves share In, Out and InOut, the bounce curves are all built from OutBounce, and
 * the rest are written out in their case. Nothing is stored between calls except the name table.
 */
#include "engine/anim/Easing.h"

#include <cmath>

#include "engine/data/EnumInfo.h"

namespace engine {

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kBack = 1.70158f;             // overshoot of the back curves, about 10 %
constexpr float kBackInOut = kBack * 1.525f;  // the same overshoot for each half of the in-out curve
// Turns 10t into a phase with a period of 3, so one swing lasts 0.3 of the tween; the in-out curve
// below swings once per 0.225.
constexpr float kElastic = 2.0f * kPi / 3.0f;
constexpr float kElasticInOut = 2.0f * kPi / 4.5f;

// Repeated multiplication keeps the sign of a negative base: Power(-0.5, 3) is -0.125, which
// OutBack relies on.
float Power(float t, int n) {
  float r = 1.0f;
  for (int i = 0; i < n; ++i) r *= t;
  return r;
}

float In(int n, float t) { return Power(t, n); }
float Out(int n, float t) { return 1.0f - Power(1.0f - t, n); }
// The factor 2^(n-1) brings the first half to exactly 0.5 at t = 0.5, where the second half takes
// over. For n = 2, t = 0.25 gives 0.125 and t = 0.75 gives 0.875.
float InOut(int n, float t) {
  return t < 0.5f ? Power(2.0f, n - 1) * Power(t, n) : 1.0f - Power(-2.0f * t + 2.0f, n) * 0.5f;
}

float OutBounce(float t) {
  constexpr float n = 7.5625f, d = 2.75f;
  if (t < 1.0f / d) return n * t * t;
  if (t < 2.0f / d) {
    t -= 1.5f / d;
    return n * t * t + 0.75f;
  }
  if (t < 2.5f / d) {
    t -= 2.25f / d;
    return n * t * t + 0.9375f;
  }
  t -= 2.625f / d;
  return n * t * t + 0.984375f;
}

}  // namespace

// The numbers repeat the order of the enumerators in Ease, so inserting one there means
// renumbering here.
const EnumInfo& ReflectEnum(Ease*) {
  static const EnumInfo info{
      "Ease", {{"Linear", 0},      {"InSine", 1},      {"OutSine", 2},       {"InOutSine", 3},  {"InQuad", 4},
               {"OutQuad", 5},     {"InOutQuad", 6},   {"InCubic", 7},       {"OutCubic", 8},   {"InOutCubic", 9},
               {"InQuart", 10},    {"OutQuart", 11},   {"InOutQuart", 12},   {"InQuint", 13},   {"OutQuint", 14},
               {"InOutQuint", 15}, {"InExpo", 16},     {"OutExpo", 17},      {"InOutExpo", 18}, {"InCirc", 19},
               {"OutCirc", 20},    {"InOutCirc", 21},  {"InBack", 22},       {"OutBack", 23},   {"InOutBack", 24},
               {"InElastic", 25},  {"OutElastic", 26}, {"InOutElastic", 27}, {"InBounce", 28},  {"OutBounce", 29},
               {"InOutBounce", 30}}};
  return info;
}

float Easing::Evaluate(Ease ease, float t) {
  // Written as a negation so that NaN also ends here. The exponential curves need both end checks:
  // InExpo's formula would give about 0.001 at t = 0, not 0.
  if (!(t > 0.0f)) return 0.0f;
  if (t >= 1.0f) return 1.0f;
  switch (ease) {
    case Ease::Linear:
      return t;
    case Ease::InSine:
      return 1.0f - std::cos(t * kPi * 0.5f);
    case Ease::OutSine:
      return std::sin(t * kPi * 0.5f);
    case Ease::InOutSine:
      return -(std::cos(kPi * t) - 1.0f) * 0.5f;
    case Ease::InQuad:
      return In(2, t);
    case Ease::OutQuad:
      return Out(2, t);
    case Ease::InOutQuad:
      return InOut(2, t);
    case Ease::InCubic:
      return In(3, t);
    case Ease::OutCubic:
      return Out(3, t);
    case Ease::InOutCubic:
      return InOut(3, t);
    case Ease::InQuart:
      return In(4, t);
    case Ease::OutQuart:
      return Out(4, t);
    case Ease::InOutQuart:
      return InOut(4, t);
    case Ease::InQuint:
      return In(5, t);
    case Ease::OutQuint:
      return Out(5, t);
    case Ease::InOutQuint:
      return InOut(5, t);
    case Ease::InExpo:
      return std::exp2(10.0f * t - 10.0f);
    case Ease::OutExpo:
      return 1.0f - std::exp2(-10.0f * t);
    case Ease::InOutExpo:
      return t < 0.5f ? std::exp2(20.0f * t - 10.0f) * 0.5f : (2.0f - std::exp2(-20.0f * t + 10.0f)) * 0.5f;
    case Ease::InCirc:
      return 1.0f - std::sqrt(1.0f - t * t);
    case Ease::OutCirc:
      return std::sqrt(1.0f - (t - 1.0f) * (t - 1.0f));
    case Ease::InOutCirc:
      return t < 0.5f ? (1.0f - std::sqrt(1.0f - 4.0f * t * t)) * 0.5f
                      : (std::sqrt(1.0f - Power(-2.0f * t + 2.0f, 2)) + 1.0f) * 0.5f;
    // The subtracted square wins early on, so the curve first dips below 0: t = 0.5 gives about
    // -0.088.
    case Ease::InBack:
      return (kBack + 1.0f) * t * t * t - kBack * t * t;
    case Ease::OutBack:
      return 1.0f + (kBack + 1.0f) * Power(t - 1.0f, 3) + kBack * Power(t - 1.0f, 2);
    case Ease::InOutBack:
      return t < 0.5f
                 ? (Power(2.0f * t, 2) * ((kBackInOut + 1.0f) * 2.0f * t - kBackInOut)) * 0.5f
                 : (Power(2.0f * t - 2.0f, 2) * ((kBackInOut + 1.0f) * (2.0f * t - 2.0f) + kBackInOut) + 2.0f) * 0.5f;
    // The offset 10.75 puts the sine at -1 when t reaches 1, so the growing swing ends on the
    // target.
    case Ease::InElastic:
      return -std::exp2(10.0f * t - 10.0f) * std::sin((10.0f * t - 10.75f) * kElastic);
    case Ease::OutElastic:
      return std::exp2(-10.0f * t) * std::sin((10.0f * t - 0.75f) * kElastic) + 1.0f;
    case Ease::InOutElastic:
      return t < 0.5f ? -(std::exp2(20.0f * t - 10.0f) * std::sin((20.0f * t - 11.125f) * kElasticInOut)) * 0.5f
                      : std::exp2(-20.0f * t + 10.0f) * std::sin((20.0f * t - 11.125f) * kElasticInOut) * 0.5f + 1.0f;
    // OutBounce run backwards and flipped; InOutBounce squeezes this into its first half and
    // OutBounce into its second.
    case Ease::InBounce:
      return 1.0f - OutBounce(1.0f - t);
    case Ease::OutBounce:
      return OutBounce(t);
    case Ease::InOutBounce:
      return t < 0.5f ? (1.0f - OutBounce(1.0f - 2.0f * t)) * 0.5f : (1.0f + OutBounce(2.0f * t - 1.0f)) * 0.5f;
  }
  // Reached only by a value that is none of the enumerators, which then eases linearly.
  return t;
}

}  // namespace engine
