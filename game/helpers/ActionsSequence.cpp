/*
 * Describes the sequence's action types to the engine's reflection and runs them on a shared
 * timeline. Each StaticType builds its field table once, tying the key used in scene data to a
 * member. A run gathers pointers to the actions of all lists, sorts them by delay, waits for
 * whatever time is still left and then calls the action's own Invoke. Listed actions are pointed
 * to where they lie, so their vectors must keep their storage until the run ends, while custom
 * actions are kept alive by shared ownership.
 */
#include "game/helpers/ActionsSequence.h"

#include <algorithm>

#include "engine/anim/AnimationStateMachine.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/data/EnumInfo.h"
#include "engine/data/Reflection.h"
#include "engine/data/ValueCodec.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "game/helpers/TaskUtils.h"

namespace engine {

// StateAction.target may name any engine object: {"ref": id} a scene object, {"ref": id, "component": type} one
// of its components, {"asset": path} a data asset or template.
template <>
struct FieldTraits<Ref<Object>> {
  static constexpr FieldKind kind = FieldKind::SceneRef;
  static constexpr bool targetIsSceneObject = false;
  static bool MayHoldReferences() { return true; }
  static std::string Describe() { return "a reference to a scene object, a component or an asset"; }
  // Any live object passes, whatever its type, because StateAction::Invoke sorts the types out
  // with casts when the action runs.
  static bool Accepts(const Object* object) { return object != nullptr; }
  static const char* TargetName() { return "object"; }
  // The order of the tests decides the form: an entry with both "asset" and "component" is read as
  // an asset. Whatever matches no earlier test, even a value that is not an object, goes to the
  // scene object resolver.
  static void Read(const nlohmann::json& value, Ref<Object>& out, DataReader& reader) {
    if (value.is_null()) {
      out = nullptr;
    } else if (value.is_object() && value.contains("asset")) {
      out = reader.ResolveAssetRef(value, CodecOf<Ref<Object>>());
    } else if (value.is_object() && value.contains("component")) {
      out = reader.ResolveSceneRef(value, CodecOf<Ref<Component>>());
    } else {
      out = reader.ResolveSceneRef(value, CodecOf<Ref<SceneObject>>());
    }
  }
};

}  // namespace engine

namespace SceneHelpers {

// The pointer parameter is unnamed and unused; its type alone selects this overload. The numbers
// must stay equal to the enumerators in the header.
const engine::EnumInfo& ReflectEnum(StateActionType*) {
  static const engine::EnumInfo info{"StateActionType", {{"Activate", 0}, {"Deactivate", 1}, {"Destroy", 2}}};
  return info;
}

// The static local is built on the first call and the same object is returned afterwards. The
// strings are the keys in scene data, so a member can be renamed freely as long as its string
// stays. `delay` belongs to the base Action, yet each action type has to list it itself.
const engine::TypeInfo& ActionsSequence::StateAction::StaticType() {
  static const engine::TypeInfo type = engine::TypeInfo::Builder<StateAction>("ActionsSequence.StateAction")
                                           .Field("delay", &StateAction::delay)
                                           .Field("target", &StateAction::target)
                                           .Field("action", &StateAction::action)
                                           .Build();
  return type;
}

const engine::TypeInfo& ActionsSequence::MaterialsChangeAction::StaticType() {
  static const engine::TypeInfo type =
      engine::TypeInfo::Builder<MaterialsChangeAction>("ActionsSequence.MaterialsChangeAction")
          .Field("delay", &MaterialsChangeAction::delay)
          .Field("renderer", &MaterialsChangeAction::renderer)
          .Field("materials", &MaterialsChangeAction::materials)
          .Build();
  return type;
}

const engine::TypeInfo& ActionsSequence::AnimationAction::StaticType() {
  static const engine::TypeInfo type = engine::TypeInfo::Builder<AnimationAction>("ActionsSequence.AnimationAction")
                                           .Field("delay", &AnimationAction::delay)
                                           .Field("animator", &AnimationAction::animator)
                                           .Field("trigger", &AnimationAction::trigger)
                                           .Build();
  return type;
}

// Only the delay comes from data. The event pointer is left out, so it stays null until code sets
// it.
const engine::TypeInfo& ActionsSequence::EventAction::StaticType() {
  static const engine::TypeInfo type =
      engine::TypeInfo::Builder<EventAction>("ActionsSequence.EventAction").Field("delay", &EventAction::delay).Build();
  return type;
}

// customActions is not a field here, so those actions come only from AddAction.
const engine::TypeInfo& ActionsSequence::StaticType() {
  static const engine::TypeInfo type = engine::TypeInfo::Builder<ActionsSequence>("ActionsSequence")
                                           .Field("stateActions", &ActionsSequence::stateActions)
                                           .Field("materialChanges", &ActionsSequence::materialChanges)
                                           .Field("animations", &ActionsSequence::animations)
                                           .Field("events", &ActionsSequence::events)
                                           .Build();
  return type;
}

// The target is looked up when the action runs, not when the run starts, so one that went away in
// the meantime is simply passed over.
void ActionsSequence::StateAction::Invoke() {
  engine::Object* object = target.Get();
  if (object == nullptr) return;
  auto* component = dynamic_cast<engine::Component*>(object);
  auto* sceneObject = dynamic_cast<engine::SceneObject*>(object);
  // Destroy is settled before the special cases below, so a collider or Rigidbody is removed as a
  // plain component and its scene object stays.
  if (action == StateActionType::Destroy) {
    // A data asset has no scene to leave: dropping the reference is all destruction can mean for it.
    if (sceneObject != nullptr) {
      engine::Destroy(*sceneObject);
    } else if (component != nullptr) {
      engine::Destroy(*component);
    }
    return;
  }
  const bool on = action == StateActionType::Activate;
  if (sceneObject != nullptr) {
    // The special component types must be tested before the general branch at the end, which would
    // otherwise catch them and only set their enabled flag. A data asset matches no branch and is
    // left as it is.
    sceneObject->SetActive(on);
  } else if (auto* body = dynamic_cast<engine::Rigidbody*>(object)) {
    // The flag is inverted: Activate sets kinematic to false, Deactivate sets it to true.
    body->SetIsKinematic(!on);
  } else if (dynamic_cast<engine::Collider*>(object) != nullptr ||
             dynamic_cast<engine::Collider2D*>(object) != nullptr) {
    component->GetSceneObject().SetActive(on);
  } else if (component != nullptr) {
    component->SetEnabled(on);
  }
}

void ActionsSequence::MaterialsChangeAction::Invoke() {
  if (renderer == nullptr) return;
  // front() on an empty vector is undefined, hence the test first.
  renderer->material = materials.empty() ? engine::Ref<engine::Material>() : materials.front();
}

void ActionsSequence::AnimationAction::Invoke() {
  if (animator == nullptr) return;
  animator->SetTrigger(trigger);
}

void ActionsSequence::EventAction::Invoke() {
  if (events != nullptr) events->Invoke();
}

// The vector is made on the first call, so a null customActions means none were added. `action`
// must not be null, since a run reads its delay while sorting.
void ActionsSequence::AddAction(std::shared_ptr<Action> action) {
  if (customActions == nullptr) {
    customActions = std::make_unique<std::vector<std::shared_ptr<Action>>>();
    customActions->reserve(1);
  }
  customActions->push_back(std::move(action));
}

// With delays 0, 0.5 and 2, the first action runs inside the call and the second after a wait of
// 0.5. If that wait ends at 0.6, the third waits 1.4 and still lands at 2.
engine::Task<> ActionsSequence::Invoke() {
  engine::Engine& engine = GetEngine();
  const double start = engine.Time();
  const std::size_t custom = customActions != nullptr ? customActions->size() : 0;
  std::vector<Action*> snapshot;
  snapshot.reserve(stateActions.size() + materialChanges.size() + animations.size() + events.size() + custom);
  for (auto& a : stateActions) snapshot.push_back(&a);
  for (auto& a : materialChanges) snapshot.push_back(&a);
  for (auto& a : animations) snapshot.push_back(&a);
  for (auto& a : events) snapshot.push_back(&a);
  // Shared owners, so that the custom actions outlive a run even if the component goes mid-wait.
  std::vector<std::shared_ptr<Action>> held;
  if (custom > 0) {
    held = *customActions;
    for (auto& a : held) snapshot.push_back(a.get());
  }
  // The order is fixed here, but the delay is read again before each wait: changing it during a
  // run moves the action's time, not its place.
  std::sort(snapshot.begin(), snapshot.end(), [](const Action* a, const Action* b) { return a->delay < b->delay; });

  engine::Ref<ActionsSequence> self(this);
  for (Action* action : snapshot) {
    const double remaining = (start + action->delay) - engine.Time();
    if (remaining > 0) {
      co_await TaskUtils::WaitForSeconds(static_cast<float>(remaining));
      // The listed actions live inside the component, so this test must come before the action
      // pointer is used again. The second half catches a component that still exists but is
      // already on its way out.
      if (self == nullptr || self->IsBeingDestroyed()) co_return;
    }
    action->Invoke();
  }
}

}  // namespace SceneHelpers
