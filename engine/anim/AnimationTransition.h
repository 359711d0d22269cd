#pragma once

#include <string>
#include <vector>

#include "engine/anim/AnimationCondition.h"

namespace engine {

class TypeInfo;

// A move from one state to another, taken when all its conditions hold (at once when it has none):
// {"from": "Run", "to": "Fly", "conditions": [{"parameter": "Fly", "mode": "True"}], "duration": 0.15}.
struct AnimationTransition {
  static const TypeInfo& StaticType();
  // The `from` that stands for every state.
  static constexpr const char* kAnyState = "*";

  std::string from;  // a state's name, or "*" for any state
  std::string to;
  std::vector<AnimationCondition> conditions;
  float duration = 0;  // s; the pose blends into the new state's over this time, >= 0
};

}  // namespace engine
