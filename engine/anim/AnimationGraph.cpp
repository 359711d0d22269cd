/*
 * Looks up states and parameters by name in an animation graph and checks the graph for mistakes.
 * Problems walks the parameters, then the states with their pose lists, then the transitions, and
 * gathers messages instead of stopping at the first mistake. Check turns a non-empty list into one
 * AssetError. In a graph that passes, names are unique and not empty, and the names its
 * transitions and conditions refer to exist, so a state machine can replace them by indices
 * without testing for -1.
 */
#include "engine/anim/AnimationGraph.h"

#include <fmt/format.h>

#include <cmath>

#include "engine/data/AssetError.h"
#include "engine/data/TypeInfo.h"

namespace engine {

namespace {

using Type = AnimationParameter::Type;
using Mode = AnimationCondition::Mode;

bool Finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The length need not be 1, because binding normalizes the value: (0, 0, 0, 2) passes. A length
// near 0 has no direction to normalize, and a NaN or infinite component makes the length
// non-finite.
bool UsableRotation(const glm::quat& q) {
  const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  return std::isfinite(length) && length > 1e-6f;
}

// Which modes test which parameter types.
bool ModeFits(Mode mode, Type type) {
  switch (mode) {
    case Mode::True:
      // A Trigger can be tested for being set but not for being unset, so Mode::False takes a Bool
      // only.
      return type == Type::Bool || type == Type::Trigger;
    case Mode::False:
      return type == Type::Bool;
    case Mode::Greater:
    case Mode::Less:
      return type == Type::Float;
  }
  // Reached only by a value that is none of the enumerators; it then fits no parameter type.
  return false;
}

const char* ModeName(Mode mode) {
  switch (mode) {
    case Mode::True:
      return "True";
    case Mode::False:
      return "False";
    case Mode::Greater:
      return "Greater";
    case Mode::Less:
      return "Less";
  }
  return "unknown";
}

// Looks for the same object named twice in one list of a state.
template <class V>
void CheckPoseList(const std::vector<PoseValue<V>>& list, const std::string& where, bool isActiveList,
                   std::vector<std::string>& problems, const std::string& prefix) {
  // Each entry is compared with those before it, so the later one is reported and the message
  // names the first. For the objects A, B, A the only message is for entry 2, naming entry 0.
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::string at = fmt::format("{}[{}]", where, i);
    for (std::size_t j = 0; j < i; ++j) {
      if (list[j].object == list[i].object) {
        problems.push_back(
            fmt::format("{}{}.object: '{}' is already posed by {}[{}]", prefix, at, list[i].object, where, j));
        break;
      }
    }
    // An empty path means the animated object itself, which the position, rotation and scale lists
    // may pose.
    if (isActiveList && list[i].object.empty()) {
      problems.push_back(
          fmt::format("{}{}.object: a state cannot switch the animated object itself on or off; name a "
                      "child",
                      prefix, at));
    }
    // The value test is picked at compile time by the list's value type; a bool needs none.
    if constexpr (std::is_same_v<V, glm::vec3>) {
      if (!Finite(list[i].value)) problems.push_back(fmt::format("{}{}.value: not a finite vector", prefix, at));
    } else if constexpr (std::is_same_v<V, glm::quat>) {
      if (!UsableRotation(list[i].value)) problems.push_back(fmt::format("{}{}.value: not a rotation", prefix, at));
    }
  }
}

}  // namespace

const TypeInfo& AnimationGraph::StaticType() {
  static const TypeInfo type = TypeInfo::Builder<AnimationGraph>("AnimationGraph")
                                   .Base<DataAsset>()
                                   .Field("parameters", &AnimationGraph::parameters)
                                   .Field("states", &AnimationGraph::states)
                                   .Field("transitions", &AnimationGraph::transitions)
                                   .Field("defaultState", &AnimationGraph::defaultState)
                                   .Build();
  return type;
}

const std::string& AnimationGraph::Label() const { return AssetPath().empty() ? Name() : AssetPath(); }

// Returns the first match, and Problems relies on that: an entry whose own name leads to a lower
// index is a repeat.
int AnimationGraph::FindState(std::string_view name) const {
  for (std::size_t i = 0; i < states.size(); ++i) {
    if (states[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

int AnimationGraph::FindParameter(std::string_view name) const {
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    if (parameters[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

// An empty graph also gives -1. Check rejects that case and an unknown default name, so a checked
// graph yields a valid index.
int AnimationGraph::DefaultStateIndex() const {
  if (defaultState.empty()) return states.empty() ? -1 : 0;
  return FindState(defaultState);
}

std::vector<std::string> AnimationGraph::Problems() const {
  std::vector<std::string> problems;
  const std::string prefix = fmt::format("AnimationGraph::Check(): {}: ", Label());

  for (std::size_t i = 0; i < parameters.size(); ++i) {
    const std::string& name = parameters[i].name;
    // The empty name is tested first, so several unnamed parameters are reported as empty and not
    // as repeats of each other.
    if (name.empty()) {
      // For the names Fly, Speed, Fly the search for entry 2 returns 0, which differs from 2 and
      // marks the repeat.
      problems.push_back(fmt::format("{}parameters[{}].name: empty", prefix, i));
    } else if (const int first = FindParameter(name); first != static_cast<int>(i)) {
      problems.push_back(fmt::format("{}parameters[{}].name: '{}' is already parameters[{}]", prefix, i, name, first));
    }
  }

  if (states.empty()) problems.push_back(prefix + "states: a graph needs at least one state");
  for (std::size_t i = 0; i < states.size(); ++i) {
    const AnimationState& state = states[i];
    if (state.name.empty()) {
      // A state with the wildcard's name could not be told apart from "any state" in a
      // transition's from.
      problems.push_back(fmt::format("{}states[{}].name: empty", prefix, i));
    } else if (state.name == AnimationTransition::kAnyState) {
      problems.push_back(fmt::format("{}states[{}].name: '*' stands for any state in transitions", prefix, i));
    } else if (const int first = FindState(state.name); first != static_cast<int>(i)) {
      problems.push_back(fmt::format("{}states[{}].name: '{}' is already states[{}]", prefix, i, state.name, first));
    }
    const std::string at = fmt::format("states[{}].", i);
    CheckPoseList(state.active, at + "active", true, problems, prefix);
    CheckPoseList(state.position, at + "position", false, problems, prefix);
    CheckPoseList(state.rotation, at + "rotation", false, problems, prefix);
    CheckPoseList(state.scale, at + "scale", false, problems, prefix);
  }
  // An empty default is valid and means the first state, so only a name that is given gets looked
  // up.
  if (!defaultState.empty() && FindState(defaultState) < 0) {
    problems.push_back(fmt::format("{}defaultState: no state '{}'", prefix, defaultState));
  }

  for (std::size_t i = 0; i < transitions.size(); ++i) {
    const AnimationTransition& transition = transitions[i];
    if (transition.from.empty()) {
      problems.push_back(fmt::format("{}transitions[{}].from: empty; name a state, or \"*\" for any state", prefix, i));
    } else if (transition.from != AnimationTransition::kAnyState && FindState(transition.from) < 0) {
      problems.push_back(fmt::format("{}transitions[{}].from: no state '{}'", prefix, i, transition.from));
    }
    // The wildcard is not accepted here: a transition needs one definite state to go to.
    if (FindState(transition.to) < 0) {
      problems.push_back(fmt::format("{}transitions[{}].to: no state '{}'", prefix, i, transition.to));
    }
    // The negated comparison also catches NaN. An infinite time is refused because its blend would
    // never end; 0 is allowed and means an instant change.
    if (!(transition.duration >= 0.0f) || !std::isfinite(transition.duration)) {
      problems.push_back(
          fmt::format("{}transitions[{}].duration: {} is not a time >= 0", prefix, i, transition.duration));
    }
    for (std::size_t c = 0; c < transition.conditions.size(); ++c) {
      const AnimationCondition& condition = transition.conditions[c];
      const int parameter = FindParameter(condition.parameter);
      if (parameter < 0) {
        problems.push_back(fmt::format("{}transitions[{}].conditions[{}].parameter: no parameter '{}'", prefix, i, c,
                                       condition.parameter));
        // Without an index there is no type to compare with the mode, so the remaining tests of
        // this condition are skipped.
        continue;
      }
      const Type type = parameters[parameter].type;
      if (!ModeFits(condition.mode, type)) {
        problems.push_back(fmt::format("{}transitions[{}].conditions[{}].mode: {} does not test the {} parameter '{}'",
                                       prefix, i, c, ModeName(condition.mode), ParameterTypeName(type),
                                       condition.parameter));
      }
      // Tested for all modes, even for True and False, which do not read the threshold.
      if (!std::isfinite(condition.threshold)) {
        problems.push_back(
            fmt::format("{}transitions[{}].conditions[{}].threshold: not a finite number", prefix, i, c));
      }
    }
  }
  return problems;
}

void AnimationGraph::Check() const {
  std::vector<std::string> problems = Problems();
  if (!problems.empty()) throw AssetError(std::move(problems));
}

}  // namespace engine
