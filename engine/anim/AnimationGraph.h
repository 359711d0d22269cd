#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimationParameter.h"
#include "engine/anim/AnimationState.h"
#include "engine/anim/AnimationTransition.h"
#include "engine/data/DataAsset.h"

namespace engine {

class TypeInfo;

// The states, parameters and transitions of an animation state machine, as designer data shared by every object
// it animates:
//
//   {"type": "AnimationGraph",
//    "parameters": [{"name": "Fly", "type": "Bool"}, {"name": "Speed", "type": "Float"},
//                   {"name": "Reset", "type": "Trigger"}],
//    "defaultState": "Idle",
//    "states": [{"name": "Idle"},
//               {"name": "Fly", "active": [{"object": "Jetpack/Flames", "value": true}]}],
//    "transitions": [{"from": "*", "to": "Idle", "conditions": [{"parameter": "Reset"}]},
//                    {"from": "Idle", "to": "Fly", "conditions": [{"parameter": "Fly"}], "duration": 0.2}]}
//
// Names are compared exactly. The graph is read, never changed, by the state machines that use it.
class AnimationGraph : public DataAsset {
 public:
  static const TypeInfo& StaticType();

  std::vector<AnimationParameter> parameters;
  std::vector<AnimationState> states;            // at least one
  std::vector<AnimationTransition> transitions;  // tried in this order
  std::string defaultState;                      // the state a machine starts in; empty: the first one

  // Every inconsistency (unknown or repeated names, a condition that does not fit its parameter's type, a
  // negative blend time, a value named twice in one state, ...), one full message each:
  // "AnimationGraph::Check(): animations/racer.json: transitions[2].to: no state 'Flyy'".
  std::vector<std::string> Problems() const;
  // AssetError with every problem, if there is one.
  void Check() const;

  // Index in `states` / `parameters`, or -1.
  int FindState(std::string_view name) const;
  int FindParameter(std::string_view name) const;
  // Index of the state a machine starts in, or -1 when `defaultState` names none.
  int DefaultStateIndex() const;

  // The asset's path, or its name when it was made in code; for messages.
  const std::string& Label() const;
};

}  // namespace engine
