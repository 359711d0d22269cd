#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimationCondition.h"
#include "engine/anim/AnimationParameter.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {

class AnimationGraph;
class SceneObject;
class TypeInfo;

// Plays an AnimationGraph on its object: game code sets the graph's named parameters, and the machine moves from
// state to state by the transitions whose conditions hold, posing the object's children as each state says.
//
// Designer data: {"type": "AnimationStateMachine", "graph": {"asset": "animations/racer.json"}}.
//
// Binding: at creation (or SetGraph on a created machine, or the first parameter call, whichever comes first) the
// graph is checked, its pose paths are found below this object, every value any state poses is read as its rest
// value, the parameters take their defaults and the default state's pose is applied at once.
//
// Each frame, after the frame steps (OnAfterFrame, scaled frame time), Advance runs: first a running blend moves
// on, then the first transition in the graph's order whose `from` is the current state or "*" and whose
// conditions all hold is taken, at most one per frame. Taking it clears every trigger its conditions test. A
// transition into the state the machine is already in is taken only when it tests a trigger, and then re-enters
// that state; otherwise an any-state transition would re-enter its target every frame. Entering a state switches
// active flags at once and blends positions, rotations and scales over the transition's duration.
//
// Parameter calls with an unknown name, or with a name of another type, change nothing and are reported once per
// name through ReportUnhandledError: a graph that lacks a parameter game code drives is a designer error that must
// not stop the racer's own step. Setting parameters, stepping and blending allocate nothing.
class AnimationStateMachine : public Component {
 public:
  static const TypeInfo& StaticType();
  AnimationStateMachine();
  ~AnimationStateMachine() override;

  const Ref<AnimationGraph>& Graph() const { return graph_; }
  // Replaces the graph; on a created machine it is bound at once. AssetError for an inconsistent graph,
  // InvalidOperationError for a pose naming a child that does not exist; the machine is then left unbound and its
  // children untouched.
  void SetGraph(Ref<AnimationGraph> graph);
  bool IsBound() const { return bound_; }

  void SetBool(std::string_view name, bool value);
  void SetFloat(std::string_view name, float value);
  // Stays set until a transition that tests it is taken, or ResetTrigger.
  void SetTrigger(std::string_view name);
  void ResetTrigger(std::string_view name);
  // False / 0 for a name that is unknown or of another type (reported as above).
  bool GetBool(std::string_view name) const;
  float GetFloat(std::string_view name) const;
  bool IsTriggerSet(std::string_view name) const;
  bool HasParameter(std::string_view name, AnimationParameter::Type type) const;

  // The current state's name; empty while unbound.
  const std::string& CurrentState() const;
  bool IsInState(std::string_view name) const { return bound_ && CurrentState() == name; }
  // A transition's blend is still running.
  bool IsBlending() const { return blending_; }

  // One step of `seconds` (scaled game time, >= 0; other values count as 0): the blend, then one transition.
  void Advance(float seconds);

 private:
  enum class Channel : std::uint8_t { Active, Position, Rotation, Scale };
  // One posed value; the member its channel names is the one used.
  struct Pose {
    glm::vec3 vector{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    bool active = false;
  };
  struct Target {
    Ref<SceneObject> object;
    Channel channel;
    Pose from;  // where a running blend started
  };
  struct Parameter {
    std::string name;
    AnimationParameter::Type type;
    float value;  // bools and triggers: 0 or 1
  };
  struct Condition {
    int parameter;
    AnimationCondition::Mode mode;
    float threshold;
  };
  struct Transition {
    int from;  // -1: any state
    int to;
    int firstCondition;
    int conditionCount;
    float duration;
    bool testsTrigger;
  };
  // Everything binding makes, built aside and moved in whole so a failed bind leaves nothing behind.
  struct Binding {
    std::vector<Parameter> parameters;
    std::vector<std::string> stateNames;
    std::vector<Condition> conditions;
    std::vector<Transition> transitions;
    std::vector<Target> targets;
    std::vector<Pose> poses;  // poses[state * targets.size() + target]: each state's whole pose
    int defaultState = 0;
  };

  void OnCreate() override;
  void OnAfterFrame() override;

  // Binds graph_ now; throws as SetGraph does.
  void BindNow();
  // Binds on first use; false (after reporting why) when that fails or there is no graph.
  bool EnsureBound();
  Binding Bind(const AnimationGraph& graph) const;
  void Enter(int state, float duration);
  bool ConditionsHold(const Transition& transition) const;
  static Pose Read(const SceneObject& object, Channel channel);
  static void Write(SceneObject& object, Channel channel, const Pose& pose);
  // Index of the parameter of that name and type, or -1 after reporting why there is none.
  int Find(const char* operation, std::string_view name, AnimationParameter::Type type) const;
  void ReportOnce(const char* operation, std::string_view name, const std::string& problem) const;

  Ref<AnimationGraph> graph_;

  Binding binding_;
  bool created_ = false;
  bool bound_ = false;
  bool bindFailed_ = false;  // not tried again until SetGraph
  int state_ = -1;
  bool blending_ = false;
  float blendTime_ = 0;
  float blendDuration_ = 0;
  mutable std::vector<std::string> reported_;  // parameter names already reported
  mutable bool reportedUnbound_ = false;
};

}  // namespace engine
