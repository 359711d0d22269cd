#include <fmt/format.h>

#include <algorithm>
#include <iterator>
#include <utility>

#include "engine/core/Engine.h"
#include "engine/core/EngineScratchList.h"
#include "engine/core/EngineSteps.h"
#include "engine/core/Errors.h"

// Destruction: at the end of the frame (Destroy) or at once (DestroyImmediate).
namespace engine {

void Engine::Destroy(SceneObject& object) {
  // Marked through an ancestor only: queue it too, so the request holds if it is moved out of that subtree.
  if (object.destroyRequested_ && IsQueuedForDestroy(object)) return;
  auto mark = [](auto& self, SceneObject& o) -> void {
    o.destroyRequested_ = true;
    for (Transform* child : o.transform_.children_) self(self, child->GetSceneObject());
  };
  mark(mark, object);
  destroyQueue_.emplace_back(object);
}

void Engine::Destroy(Component& component) {
  if (component.destroyRequested_) return;
  component.destroyRequested_ = true;
  componentDestroyQueue_.emplace_back(component);
}

bool Engine::IsQueuedForDestroy(const SceneObject& object) const {
  return std::any_of(destroyQueue_.begin(), destroyQueue_.end(),
                     [&](const Ref<SceneObject>& ref) { return ref.Get() == &object; });
}

void Engine::UpdateDestroyRequested(SceneObject& object) {
  // Collected by a destruction under way: it goes regardless of where the steps move it.
  if (object.dying_) return;
  // Only a stale mark is cleared; an object moved under a doomed parent goes with it anyway at the frame's end.
  if (!object.destroyRequested_) return;
  const Transform* parent = object.transform_.parent_;
  const bool doomed = (parent && parent->GetSceneObject().destroyRequested_) || IsQueuedForDestroy(object);
  if (doomed) return;
  auto mark = [&](auto& self, SceneObject& o, bool parentDoomed) -> void {
    o.destroyRequested_ = parentDoomed || IsQueuedForDestroy(o);
    for (Transform* child : o.transform_.children_) self(self, child->GetSceneObject(), o.destroyRequested_);
  };
  mark(mark, object, doomed);
}

void Engine::DestroyImmediate(SceneObject& object) {
  if (object.dying_) return;
  for (Component* running : runningSteps_) {
    if (!running->GetTransform().IsChildOf(object.transform_)) continue;
    FailAssertion(fmt::format(
        "Engine::DestroyImmediate(): '{}': called from inside a step of {}, which would go while it runs; use Destroy",
        object.Name(), running->OwnerDescription()));
  }
  DestroyNow(object);
}

void Engine::DestroyImmediate(Component& component) {
  if (component.IsBeingDestroyed()) return;
  if (std::find(runningSteps_.begin(), runningSteps_.end(), &component) != runningSteps_.end()) {
    FailAssertion(fmt::format("Engine::DestroyImmediate(): {}: called from inside its own step; use Destroy",
                              component.OwnerDescription()));
  }
  DestroyComponentNow(component);
}

void Engine::ProcessDestroyQueue() {
  StepBatch batch(*this);
  // Each round moves the queues into scratch lists and walks those, while the steps queue more; the queues and the
  // lists keep their capacity, so frames that destroy no more than earlier ones allocate nothing.
  ScratchList<Ref<Component>> components(componentScratch_);
  ScratchList<Ref<SceneObject>> objects(doomedScratch_);
  for (int round = 0; round < detail::kMaxStepRounds && (!destroyQueue_.empty() || !componentDestroyQueue_.empty());
       ++round) {
    components->assign(std::make_move_iterator(componentDestroyQueue_.begin()),
                       std::make_move_iterator(componentDestroyQueue_.end()));
    componentDestroyQueue_.clear();
    for (const auto& ref : *components) {
      if (Component* component = ref.Get()) DestroyComponentNow(*component);
    }
    components->clear();
    objects->assign(std::make_move_iterator(destroyQueue_.begin()), std::make_move_iterator(destroyQueue_.end()));
    destroyQueue_.clear();
    for (const auto& ref : *objects) {
      if (SceneObject* object = ref.Get()) DestroyNow(*object);
    }
    objects->clear();
  }
  batch.Finish();
}

void Engine::DestroyComponentNow(Component& component) {
  StepBatch batch(*this);
  component.destroyRequested_ = true;
  component.dying_ = true;
  NotifyComponentStopped(component);
  if (component.enableCalled_) DisableComponent(component);
  if (component.created_ && !(component.unusedSteps_ & Component::kDestroyStep)) {
    RunStep(component, [&component] { component.OnDestroy(); });
    if (component.unusedSteps_ & Component::kDestroyStep)
      detail::UnusedSteps().Add(typeid(component), Component::kDestroyStep);
  }
  RemoveFromStepLists(component);
  auto& owned = component.owner_->components_;
  const auto it = std::find_if(owned.begin(), owned.end(), [&](const auto& c) { return c.get() == &component; });
  if (it != owned.end()) owned.erase(it);
  batch.Finish();
}

void Engine::DestroyNow(SceneObject& root) {
  StepBatch batch(*this);
  // Children before parents, switch-off steps of the whole subtree before its destruction steps. Everything
  // collected is marked first, so the steps can neither add to it nor destroy parts of it a second time; its
  // components count as being destroyed through their object. An object that another destruction under way has
  // already collected is left to that one.
  ScratchList<SceneObject*> order(objectScratch_);
  auto collect = [&](auto& self, SceneObject& object) -> void {
    object.destroyRequested_ = true;
    object.dying_ = true;
    for (Transform* child : object.transform_.children_) {
      if (!child->owner_->dying_) self(self, *child->owner_);
    }
    order->push_back(&object);
  };
  collect(collect, root);

  // Only the loop at the end frees what was collected, so the pointers hold through the steps.
  for (SceneObject* object : *order) {
    for (const auto& component : object->components_) {
      NotifyComponentStopped(*component);
      if (component->enableCalled_) DisableComponent(*component);
    }
    object->activeInHierarchy_ = false;
  }
  for (SceneObject* object : *order) {
    if (!object->destroySteps_) continue;
    for (const auto& component : object->components_) {
      Component* c = component.get();
      if (!c->created_ || c->unusedSteps_ & Component::kDestroyStep) continue;
      RunStep(*c, [c] { c->OnDestroy(); });
      if (c->unusedSteps_ & Component::kDestroyStep) detail::UnusedSteps().Add(typeid(*c), Component::kDestroyStep);
    }
  }
  for (SceneObject* object : *order) {
    // Its own children went before it. Objects moved or made under it by a step go with it; one collected by a
    // destruction (this one, after a step moved it here, or another under way) is left to be freed in its turn.
    auto& children = object->transform_.children_;
    while (!children.empty()) {
      Transform& child = *children.back();
      if (!child.owner_->dying_) {
        DestroyNow(*child.owner_);
        continue;
      }
      children.pop_back();
      child.parent_ = nullptr;
      AddRoot(child);
      child.MarkChanged(true);
    }
    Unlink(object->transform_);
    for (const auto& component : object->components_) RemoveFromStepLists(*component);
    delete object;
    --objectCount_;
  }
  batch.Finish();
}

}  // namespace engine
