/*
 * Runs an animation graph on a scene object. Binding checks the graph and turns it into flat
 * tables of parameters, conditions, targets and poses, so the work of a frame needs no lookup of
 * states or children by name. Setters change parameter values; Advance, given the frame's time,
 * moves a running blend on and then takes at most one transition, and Enter starts the new state.
 * All of them share binding_ and state_, which are usable only while bound_ is true. Binding
 * happens at creation, in a later SetGraph or at first use.
 */
#include "engine/anim/AnimationStateMachine.h"

#include <fmt/format.h>

#include <algorithm>
#include <exception>
#include <utility>

#include "engine/anim/AnimationGraph.h"
#include "engine/core/Engine.h"
#include "engine/core/Errors.h"
#include "engine/core/SceneObject.h"
#include "engine/data/TypeInfo.h"

namespace engine {

namespace {

using Type = AnimationParameter::Type;
using Mode = AnimationCondition::Mode;

}  // namespace

AnimationStateMachine::AnimationStateMachine() = default;
AnimationStateMachine::~AnimationStateMachine() = default;

const TypeInfo& AnimationStateMachine::StaticType() {
  static const TypeInfo type = TypeInfo::Builder<AnimationStateMachine>("AnimationStateMachine")
                                   .Field("graph", &AnimationStateMachine::graph_)
                                   .Build();
  return type;
}

void AnimationStateMachine::OnCreate() {
  created_ = true;
  // Without a graph it waits for SetGraph; a machine used before its creation is bound already.
  if (graph_ && !bound_ && !bindFailed_) BindNow();
}

void AnimationStateMachine::OnAfterFrame() { Advance(static_cast<float>(GetEngine().DeltaTime())); }

// Drops what was derived from the old graph, including the names already reported, so mistakes
// with the new one are reported afresh. The objects keep the pose the old graph left them in, and
// the new binding reads it as their rest values. Before creation, binding waits for OnCreate or
// the first use. A binding error goes on to the caller.
void AnimationStateMachine::SetGraph(Ref<AnimationGraph> graph) {
  graph_ = std::move(graph);
  bound_ = false;
  bindFailed_ = false;
  blending_ = false;
  state_ = -1;
  binding_ = Binding();
  reported_.clear();
  reportedUnbound_ = false;
  if (graph_ && created_) BindNow();
}

// Needs a graph. Bind returns a complete table or throws, so binding_ is replaced only on success.
// The default state is entered with duration 0, which writes its pose at once.
void AnimationStateMachine::BindNow() {
  bindFailed_ = true;  // stays so if Bind throws: not tried again until SetGraph
  binding_ = Bind(*graph_);
  bindFailed_ = false;
  bound_ = true;
  Enter(binding_.defaultState, 0.0f);
}

// Lets a setter work before OnCreate has run. Unlike OnCreate and SetGraph, this path catches the
// binding error and reports it, so the caller sees only false.
bool AnimationStateMachine::EnsureBound() {
  if (bound_) return true;
  if (!graph_ || bindFailed_) return false;
  try {
    BindNow();
  } catch (...) {
    ReportUnhandledError(OwnerDescription(), std::current_exception());
    return false;
  }
  return true;
}

// Builds the tables without changing the machine. Check must come first, because the results of
// FindState and FindParameter are used below as indices without a test for -1.
AnimationStateMachine::Binding AnimationStateMachine::Bind(const AnimationGraph& graph) const {
  graph.Check();
  Binding made;
  made.parameters.reserve(graph.parameters.size());
  for (const AnimationParameter& parameter : graph.parameters) {
    // Values of all types are kept as floats: a Bool is 1 or 0, and a Trigger starts at 0, not
    // set.
    const float value = parameter.type == Type::Float  ? parameter.defaultFloat
                        : parameter.type == Type::Bool ? (parameter.defaultBool ? 1.0f : 0.0f)
                                                       : 0.0f;
    made.parameters.push_back({parameter.name, parameter.type, value});
  }
  made.stateNames.reserve(graph.states.size());
  for (const AnimationState& state : graph.states) made.stateNames.push_back(state.name);
  made.defaultState = graph.DefaultStateIndex();

  for (const AnimationTransition& transition : graph.transitions) {
    Transition resolved{};
    // Here -1 can only mean any state, since Check has rejected unknown names.
    resolved.from = transition.from == AnimationTransition::kAnyState ? -1 : graph.FindState(transition.from);
    resolved.to = graph.FindState(transition.to);
    // The conditions of all transitions lie in one array, and each transition owns a run of it.
    // With 2 conditions in the first transition and 1 in the second, the runs start at 0 and 2.
    resolved.firstCondition = static_cast<int>(made.conditions.size());
    resolved.conditionCount = static_cast<int>(transition.conditions.size());
    resolved.duration = transition.duration;
    for (const AnimationCondition& condition : transition.conditions) {
      const int parameter = graph.FindParameter(condition.parameter);
      made.conditions.push_back({parameter, condition.mode, condition.threshold});
      if (graph.parameters[parameter].type == Type::Trigger) resolved.testsTrigger = true;
    }
    made.transitions.push_back(resolved);
  }

  // Every (object, channel) any state poses becomes one target, its rest value read from the object now.
  SceneObject& self = GetSceneObject();
  std::vector<std::string> paths;
  // Returns the index of the target for a path and channel, adding it if it is new. paths runs
  // parallel to made.targets, so both must grow together. One path posed in two channels gives two
  // targets.
  auto targetFor = [&](const std::string& path, Channel channel, const std::string& where) -> std::size_t {
    for (std::size_t i = 0; i < made.targets.size(); ++i) {
      if (made.targets[i].channel == channel && paths[i] == path) return i;
    }
    Transform* found = path.empty() ? &self.GetTransform() : self.GetTransform().Find(path);
    if (!found) {
      throw InvalidOperationError(
          fmt::format("AnimationStateMachine::Bind(): {}: {}: {}.object: no child '{}' below {}", OwnerDescription(),
                      graph.Label(), where, path, self.Name()));
    }
    SceneObject& object = found->GetSceneObject();
    made.targets.push_back({Ref<SceneObject>(object), channel, Read(object, channel)});
    paths.push_back(path);
    return made.targets.size() - 1;
  };
  // First pass: the targets; second: each state's whole pose, rest values where it names none.
  for (int pass = 0; pass < 2; ++pass) {
    // In the second pass the targets all exist already, so count stays the width of a row. State s
    // keeps its value for target t at s * count + t: with 2 targets, state 1 starts at index 2.
    const std::size_t count = made.targets.size();
    if (pass == 1) {
      made.poses.resize(graph.states.size() * count);
      for (std::size_t s = 0; s < graph.states.size(); ++s) {
        // At this point from still holds the rest value. Enter later overwrites it with the start
        // of a blend, so it has to be copied now.
        for (std::size_t t = 0; t < count; ++t) made.poses[s * count + t] = made.targets[t].from;
      }
    }
    for (std::size_t s = 0; s < graph.states.size(); ++s) {
      const AnimationState& state = graph.states[s];
      auto visit = [&](const auto& list, Channel channel, const char* field) {
        for (std::size_t i = 0; i < list.size(); ++i) {
          const std::size_t target = targetFor(list[i].object, channel, fmt::format("states[{}].{}[{}]", s, field, i));
          if (pass == 0) continue;
          Pose& pose = made.poses[s * count + target];
          const auto& value = list[i].value;
          if constexpr (std::is_same_v<std::decay_t<decltype(value)>, bool>) {
            pose.active = value;
          } else if constexpr (std::is_same_v<std::decay_t<decltype(value)>, glm::quat>) {
            // Check accepts lengths other than 1, while slerp expects unit quaternions.
            pose.rotation = glm::normalize(value);
          } else {
            pose.vector = value;
          }
        }
      };
      visit(state.active, Channel::Active, "active");
      visit(state.position, Channel::Position, "position");
      visit(state.rotation, Channel::Rotation, "rotation");
      visit(state.scale, Channel::Scale, "scale");
    }
  }
  return made;
}

// Fills only the member the channel uses, position and scale sharing vector. Write must pick the
// same member for each channel.
AnimationStateMachine::Pose AnimationStateMachine::Read(const SceneObject& object, Channel channel) {
  Pose pose;
  const Transform& transform = object.GetTransform();
  switch (channel) {
    case Channel::Active:
      pose.active = object.ActiveSelf();
      break;
    case Channel::Position:
      pose.vector = transform.LocalPosition();
      break;
    case Channel::Rotation:
      pose.rotation = transform.LocalRotation();
      break;
    case Channel::Scale:
      pose.vector = transform.LocalScale();
      break;
  }
  return pose;
}

void AnimationStateMachine::Write(SceneObject& object, Channel channel, const Pose& pose) {
  Transform& transform = object.GetTransform();
  switch (channel) {
    case Channel::Active:
      if (object.ActiveSelf() != pose.active) object.SetActive(pose.active);
      break;
    case Channel::Position:
      transform.SetLocalPosition(pose.vector);
      break;
    case Channel::Rotation:
      transform.SetLocalRotation(pose.rotation);
      break;
    case Channel::Scale:
      transform.SetLocalScale(pose.vector);
      break;
  }
}

// A duration of 0 writes the whole pose now. Otherwise the objects' current values become the
// start of the blend, so a transition that interrupts another blend goes on from the half-way pose
// without a jump.
void AnimationStateMachine::Enter(int state, float duration) {
  state_ = state;
  const std::size_t count = binding_.targets.size();
  blending_ = duration > 0.0f;
  blendTime_ = 0.0f;
  blendDuration_ = duration;
  for (std::size_t t = 0; t < count; ++t) {
    Target& target = binding_.targets[t];
    SceneObject* object = target.object.Get();
    if (!object) continue;  // destroyed since binding
    // There is nothing between on and off, so active flags switch at the start of a blend and
    // Advance leaves them out.
    if (target.channel == Channel::Active || !blending_) {
      Write(*object, target.channel, binding_.poses[state * count + t]);
    } else {
      target.from = Read(*object, target.channel);
    }
  }
}

// All conditions must hold, so a transition without conditions is ready at once. Greater and Less
// are strict: a value equal to the threshold passes neither.
bool AnimationStateMachine::ConditionsHold(const Transition& transition) const {
  for (int i = 0; i < transition.conditionCount; ++i) {
    const Condition& condition = binding_.conditions[transition.firstCondition + i];
    const float value = binding_.parameters[condition.parameter].value;
    bool holds = false;
    switch (condition.mode) {
      case Mode::True:
        holds = value != 0.0f;
        break;
      case Mode::False:
        holds = value == 0.0f;
        break;
      case Mode::Greater:
        holds = value > condition.threshold;
        break;
      case Mode::Less:
        holds = value < condition.threshold;
        break;
    }
    if (!holds) return false;
  }
  return true;
}

// The blend moves before the transitions are tested, so a new blend starts from the pose just
// written and receives its first time in the next call.
void AnimationStateMachine::Advance(float seconds) {
  if (!EnsureBound()) return;
  // Negative and NaN times count as 0; the transitions are still tested.
  if (!(seconds > 0.0f)) seconds = 0.0f;

  if (blending_) {
    blendTime_ += seconds;
    // With a duration of 0.2 and 0.05 seconds gone, the weight is 0.25. blending_ is set only for
    // a duration above 0, so the division is defined, and the cap stops a long frame from
    // overshooting the goal.
    const float weight = std::min(blendTime_ / blendDuration_, 1.0f);
    const std::size_t count = binding_.targets.size();
    for (std::size_t t = 0; t < count; ++t) {
      const Target& target = binding_.targets[t];
      SceneObject* object = target.object.Get();
      if (!object || target.channel == Channel::Active) continue;
      const Pose& goal = binding_.poses[state_ * count + t];
      // The last step writes the goal itself, so the final pose carries no rounding from the
      // blend.
      if (weight >= 1.0f) {
        Write(*object, target.channel, goal);
        continue;
      }
      Pose blended;
      blended.vector = glm::mix(target.from.vector, goal.vector, weight);
      blended.rotation = glm::slerp(target.from.rotation, goal.rotation, weight);
      Write(*object, target.channel, blended);
    }
    if (weight >= 1.0f) blending_ = false;
  }

  for (const Transition& transition : binding_.transitions) {
    if (transition.from >= 0 && transition.from != state_) continue;
    // Without this, an any-state transition would enter its own target again in each call while
    // its conditions hold. One that tests a trigger may restart the state, because taking it
    // clears the trigger.
    if (transition.to == state_ && !transition.testsTrigger) continue;
    if (!ConditionsHold(transition)) continue;
    // Only the triggers this transition tested are cleared; others stay set for a later
    // transition.
    for (int i = 0; i < transition.conditionCount; ++i) {
      Parameter& parameter = binding_.parameters[binding_.conditions[transition.firstCondition + i].parameter];
      if (parameter.type == Type::Trigger) parameter.value = 0.0f;
    }
    Enter(transition.to, transition.duration);
    // One transition per call: going from A through B to C takes two calls.
    break;
  }
}

const std::string& AnimationStateMachine::CurrentState() const {
  // Static, so the returned reference outlives the call. A reference to a real state name lasts
  // only until the binding is replaced.
  static const std::string none;
  return bound_ ? binding_.stateNames[state_] : none;
}

// Remembers the name alone, not the operation: after a wrong SetBool("Speed"), a wrong
// SetTrigger("Speed") stays silent until SetGraph clears the list. A mistake repeated in each
// frame is thus reported once.
void AnimationStateMachine::ReportOnce(const char* operation, std::string_view name, const std::string& problem) const {
  for (const std::string& reported : reported_) {
    if (reported == name) return;
  }
  reported_.emplace_back(name);
  ReportUnhandledError(OwnerDescription(),
                       std::make_exception_ptr(InvalidOperationError(fmt::format(
                           "AnimationStateMachine::{}(): {}: {}", operation, OwnerDescription(), problem))));
}

// Turns a name into an index, or reports why it cannot and returns -1, which callers must test. It
// does not bind, so the setters call EnsureBound first, while the getters get the report for an
// unbound machine.
int AnimationStateMachine::Find(const char* operation, std::string_view name, Type type) const {
  if (!bound_) {
    if (!reportedUnbound_) {
      reportedUnbound_ = true;
      // The missing graph is tested first because the next branch reads the graph's label.
      const std::string why = !graph_       ? "has no animation graph"
                              : bindFailed_ ? fmt::format("its graph {} could not be bound", graph_->Label())
                                            : "is not bound to its graph yet";
      ReportUnhandledError(
          OwnerDescription(),
          std::make_exception_ptr(InvalidOperationError(fmt::format(
              "AnimationStateMachine::{}(): {}: {}; '{}' changes nothing", operation, OwnerDescription(), why, name))));
    }
    return -1;
  }
  for (std::size_t i = 0; i < binding_.parameters.size(); ++i) {
    const Parameter& parameter = binding_.parameters[i];
    if (parameter.name != name) continue;
    if (parameter.type == type) return static_cast<int>(i);
    ReportOnce(operation, name,
               fmt::format("'{}' is a {} parameter of {}, not a {}", name, ParameterTypeName(parameter.type),
                           graph_->Label(), ParameterTypeName(type)));
    return -1;
  }
  ReportOnce(operation, name,
             fmt::format("{} has no {} parameter '{}'", graph_->Label(), ParameterTypeName(type), name));
  return -1;
}

void AnimationStateMachine::SetBool(std::string_view name, bool value) {
  // The result can be ignored, since Find returns -1 for a machine that is still unbound.
  EnsureBound();
  if (const int i = Find("SetBool", name, Type::Bool); i >= 0) binding_.parameters[i].value = value ? 1.0f : 0.0f;
}

void AnimationStateMachine::SetFloat(std::string_view name, float value) {
  EnsureBound();
  if (const int i = Find("SetFloat", name, Type::Float); i >= 0) binding_.parameters[i].value = value;
}

void AnimationStateMachine::SetTrigger(std::string_view name) {
  EnsureBound();
  if (const int i = Find("SetTrigger", name, Type::Trigger); i >= 0) binding_.parameters[i].value = 1.0f;
}

void AnimationStateMachine::ResetTrigger(std::string_view name) {
  EnsureBound();
  if (const int i = Find("ResetTrigger", name, Type::Trigger); i >= 0) binding_.parameters[i].value = 0.0f;
}

// False also stands for an unknown name, a wrong type or an unbound machine.
bool AnimationStateMachine::GetBool(std::string_view name) const {
  const int i = Find("GetBool", name, Type::Bool);
  return i >= 0 && binding_.parameters[i].value != 0.0f;
}

float AnimationStateMachine::GetFloat(std::string_view name) const {
  const int i = Find("GetFloat", name, Type::Float);
  return i >= 0 ? binding_.parameters[i].value : 0.0f;
}

// Reading leaves the trigger set.
bool AnimationStateMachine::IsTriggerSet(std::string_view name) const {
  const int i = Find("IsTriggerSet", name, Type::Trigger);
  return i >= 0 && binding_.parameters[i].value != 0.0f;
}

// Reports nothing, so it suits asking whether a parameter exists before using it. Names are unique
// in a checked graph, so the first match decides.
bool AnimationStateMachine::HasParameter(std::string_view name, Type type) const {
  if (!bound_) return false;
  for (const Parameter& parameter : binding_.parameters) {
    if (parameter.name == name) return parameter.type == type;
  }
  return false;
}

}  // namespace engine
