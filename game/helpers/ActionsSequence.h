#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/tasks/Task.h"

namespace engine {
class AnimationStateMachine;
struct EnumInfo;
class Material;
class MeshRenderer;
class TypeInfo;
}  // namespace engine

namespace SceneHelpers {

enum class StateActionType : std::int32_t { Activate = 0, Deactivate = 1, Destroy = 2 };
const engine::EnumInfo& ReflectEnum(StateActionType*);

// Timed actions listed in scene data, each run `delay` scaled seconds after Invoke started the sequence.
//
//   {"type": "ActionsSequence",
//    "stateActions": [{"delay": 0.5, "target": {"ref": "door"}, "action": "Deactivate"}],
//    "animations": [{"delay": 1, "animator": {"ref": "door", "component": "AnimationStateMachine"},
//                    "trigger": "Open"}]}
//
// Invoke sorts a snapshot of all lists by delay (equal delays run in no set order) and runs each action when its
// time comes: those already due run inside the call, without waiting. Every delay counts from the start, so a late
// frame never shifts later actions. The waits are TaskUtils::WaitForSeconds on scaled time (the time scale at 0
// holds the sequence). If the component is destroyed while waiting, the run ends quietly and its task completes;
// an error thrown by an action ends the run with that error; a cancelled wait (no helper host) cancels the task.
// A run points into the four lists: do not resize them while one is pending (AddAction is always safe).
// Main thread only.
class ActionsSequence : public engine::Component {
 public:
  class Action {
   public:
    virtual ~Action() = default;
    float delay = 0;  // s after the start of the run
    virtual void Invoke() = 0;
  };

  // Activate/Deactivate: a scene object is switched active or inactive; a Rigidbody is made simulated or
  // kinematic; a collider switches its whole object; any other component has its enabled flag set. Destroy
  // destroys the target itself (a component only, not its object). A missing target is skipped.
  class StateAction : public Action {
   public:
    static const engine::TypeInfo& StaticType();
    engine::Ref<engine::Object> target;
    StateActionType action = StateActionType::Activate;
    void Invoke() override;
  };

  // The engine's renderer draws in one material: it takes the first of `materials` (none when the list is empty).
  class MaterialsChangeAction : public Action {
   public:
    static const engine::TypeInfo& StaticType();
    engine::Ref<engine::MeshRenderer> renderer;
    std::vector<engine::Ref<engine::Material>> materials;
    void Invoke() override;
  };

  class AnimationAction : public Action {
   public:
    static const engine::TypeInfo& StaticType();
    engine::Ref<engine::AnimationStateMachine> animator;
    std::string trigger;
    void Invoke() override;
  };

  // Handlers are added by code; none skips the action.
  class EventAction : public Action {
   public:
    static const engine::TypeInfo& StaticType();
    std::shared_ptr<engine::Event<>> events;
    void Invoke() override;
  };

  static const engine::TypeInfo& StaticType();

  std::vector<StateAction> stateActions;
  std::vector<MaterialsChangeAction> materialChanges;
  std::vector<AnimationAction> animations;
  std::vector<EventAction> events;

  // Joins every later run (not one already running); kept for good.
  void AddAction(std::shared_ptr<Action> action);
  // Starts a run; the task completes when it is over. Each call is its own run over the same actions.
  engine::Task<> Invoke();

 private:
  std::unique_ptr<std::vector<std::shared_ptr<Action>>> customActions;
};

}  // namespace SceneHelpers
