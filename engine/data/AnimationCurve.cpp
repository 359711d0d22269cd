/*
 * Evaluates keyed curves and builds the named easings as two-key curves. The constructor puts the
 * keys in time order, which the binary search in Evaluate depends on; FromName goes through the
 * same constructor and then stores the name.
 */
#include "engine/data/AnimationCurve.h"

#include <algorithm>

namespace engine {

namespace {

struct NamedEasing {
  const char* name;
  AnimationCurve::Key first;
  AnimationCurve::Key last;
};

// Hermite tangents that give t, t^2, 1 - (1 - t)^2 and smoothstep on [0, 1].
constexpr NamedEasing kEasings[] = {
    {"linear", {0, 0, 1, 1}, {1, 1, 1, 1}},
    {"easeIn", {0, 0, 0, 0}, {1, 1, 2, 2}},
    {"easeOut", {0, 0, 2, 2}, {1, 1, 0, 0}},
    {"easeInOut", {0, 0, 0, 0}, {1, 1, 0, 0}},
};

constexpr const char* kNames[] = {"linear", "constant", "easeIn", "easeOut", "easeInOut", nullptr};

}  // namespace

AnimationCurve::AnimationCurve(std::vector<Key> keys) : keys_(std::move(keys)) {
  // Stable, so inner keys sharing a time keep their given order and form a jump: at exactly that
  // time the last of them supplies the value.
  std::stable_sort(keys_.begin(), keys_.end(), [](const Key& a, const Key& b) { return a.time < b.time; });
}

bool AnimationCurve::FromName(std::string_view name, AnimationCurve& out) {
  if (name == "constant") {
    out = AnimationCurve({{0, 1, 0, 0}, {1, 1, 0, 0}});
    // Set after the assignment, which replaces the whole object, name included.
    out.name_ = name;
    return true;
  }
  for (const NamedEasing& easing : kEasings) {
    if (name == easing.name) {
      out = AnimationCurve({easing.first, easing.last});
      out.name_ = name;
      return true;
    }
  }
  return false;
}

const char* const* AnimationCurve::Names() { return kNames; }

float AnimationCurve::Evaluate(float time) const {
  if (keys_.empty()) return 0;
  if (time <= keys_.front().time) return keys_.front().value;
  if (time >= keys_.back().time) return keys_.back().value;
  auto next = std::upper_bound(keys_.begin(), keys_.end(), time, [](float t, const Key& k) { return t < k.time; });
  const Key& a = *(next - 1);
  const Key& b = *next;
  const float span = b.time - a.time;
  if (span <= 0) return b.value;
  const float t = (time - a.time) / span;
  const float t2 = t * t, t3 = t2 * t;
  const float h00 = 2 * t3 - 3 * t2 + 1, h10 = t3 - 2 * t2 + t, h01 = -2 * t3 + 3 * t2, h11 = t3 - t2;
  // Tangents are slopes per time, so span scales them to the unit segment. easeIn at 0.5: h01 =
  // 0.5 and h11 = -0.125, giving 0.5 * 1 - 0.125 * 1 * 2 = 0.25.
  return h00 * a.value + h10 * span * a.outTangent + h01 * b.value + h11 * span * b.inTangent;
}

}  // namespace engine
