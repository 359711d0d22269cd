#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <typeinfo>
#include <unordered_map>
#include <utility>

#include "engine/core/BlockAllocator.h"
#include "engine/core/Engine.h"
#include "engine/core/EngineScratchList.h"
#include "engine/core/EngineSteps.h"
#include "engine/core/Errors.h"

// Lifecycle steps: build scopes, creation and enable steps, activation changes, first-frame steps and the step
// lists.
namespace engine {

detail::UnusedStepsByClass& detail::UnusedSteps() {
  static UnusedStepsByClass table;
  return table;
}

using detail::UnusedSteps;

void Engine::ReportStepError(Component& component) {
  // A step that a batch runs itself, not one nested deeper inside another step.
  const bool batched = batchDepth_ == stepDepth_ - 1;
  if (!batched && std::uncaught_exceptions() == 0) {
    ReportUnhandledError(component.OwnerDescription(), std::current_exception());
    return;
  }
  try {
    ReportUnhandledError(component.OwnerDescription(), std::current_exception());
  } catch (...) {
    if (batched && !batchError_) batchError_ = std::current_exception();
  }
}

void Engine::BeginBuild() { ++buildDepth_; }

void Engine::EndBuild() {
  if (--buildDepth_ > 0) return;
  std::vector<Ref<Component>> built;
  built.swap(built_);
  for (const auto& ref : built) {
    if (Component* component = ref.Get()) component->inBuild_ = false;
  }
  {
    ++endingBuild_;
    struct Ending {
      int& depth;
      ~Ending() { --depth; }
    } ending{endingBuild_};
    Awaken(built);
  }
  // Hand the list's memory back, so the next build allocates nothing for it.
  built.clear();
  if (built_.empty()) built_.swap(built);
  if (buildEnd_.Empty()) return;
  try {
    buildEnd_.Invoke();
  } catch (...) {
    ReportUnhandledError("Engine", std::current_exception());
  }
}

SubscriptionToken Engine::AddBuildEndHook(std::function<void()> hook) { return buildEnd_.Subscribe(std::move(hook)); }

void Engine::RemoveBuildEndHook(SubscriptionToken token) { buildEnd_.Unsubscribe(token); }

void Engine::OnComponentAdded(Component& component) {
  if (buildDepth_ > 0) {
    component.inBuild_ = true;
    built_.emplace_back(component);
    return;
  }
  if (!component.GetSceneObject().ActiveInHierarchy()) return;
  ScratchList<Ref<Component>> list(componentScratch_);
  list->emplace_back(component);
  Awaken(*list);
}

// Creation steps of all, then enable steps of all, so that enable steps can rely on every creation step of the
// batch having run. By Ref: a step may destroy members of the batch.
void Engine::Awaken(const std::vector<Ref<Component>>& components) {
  StepBatch batch(*this);
  for (const auto& ref : components) {
    Component* component = ref.Get();
    if (!component || component->created_ || component->inBuild_ || component->destroyRequested_) continue;
    if (component->IsBeingDestroyed()) continue;
    if (!component->GetSceneObject().ActiveInHierarchy()) continue;
    component->created_ = true;
    component->unusedSteps_ |= UnusedSteps().Find(typeid(*component));
    // Destruction then visits only the objects that have such a component.
    if (!(component->unusedSteps_ & Component::kDestroyStep)) component->owner_->destroySteps_ = true;
    RunStep(*component, [component] { component->OnCreate(); });
  }
  for (const auto& ref : components) {
    Component* component = ref.Get();
    if (!component || !component->created_ || !component->enabled_ || component->enableCalled_) continue;
    if (component->IsBeingDestroyed()) continue;  // a switch-off step reactivated an object on its way out
    if (!component->GetSceneObject().ActiveInHierarchy()) continue;
    EnableComponent(*component);
  }
  batch.Finish();
}

void Engine::ActivationChanged(SceneObject& root, bool active) {
  StepBatch batch(*this);
  ScratchList<Ref<Component>> list(componentScratch_);
  // Pre-order walk; a descendant with its own flag off stays inactive, and so does its subtree.
  auto walk = [&](auto& self, SceneObject& object) -> void {
    if (&object != &root && !object.activeSelf_) return;
    object.activeInHierarchy_ = active;
    for (const auto& component : object.components_) list->emplace_back(component.get());
    for (Transform* child : object.transform_.children_) self(self, child->GetSceneObject());
  };
  walk(walk, root);
  if (active) {
    Awaken(*list);
  } else {
    for (const auto& ref : *list) {
      Component* component = ref.Get();
      // A switch-off step may have made the object active again; its components then stay on.
      if (!component || component->GetSceneObject().ActiveInHierarchy()) continue;
      NotifyComponentStopped(*component);
      if (component->enableCalled_) DisableComponent(*component);
    }
  }
  batch.Finish();
}

void Engine::EnableComponent(Component& component) {
  // Registered before the step runs, so a step that disables its own component leaves everything consistent.
  component.enableCalled_ = true;
  AddToStepLists(component);
  QueueFirstFrame(component);
  RunStep(component, [&component] { component.OnEnable(); });
}

void Engine::DisableComponent(Component& component) {
  component.enableCalled_ = false;
  RemoveFromStepLists(component);
  RunStep(component, [&component] { component.OnDisable(); });
}

void Engine::NotifyComponentStopped(Component& component) {
  // By index: a system may be made while another one is told.
  for (std::size_t i = 0; i < systems_.size(); ++i) systems_[i].second->OnComponentStopped(component);
}

void Engine::QueueFirstFrame(Component& component) {
  if (component.started_ || component.startQueued_) return;
  // A class that uses no step after the switch-on has nothing to start.
  if ((component.unusedSteps_ & Component::kAllSteps) == Component::kAllSteps) return;
  component.startQueued_ = true;
  pendingFirstFrame_.emplace_back(component);
}

void Engine::RunPendingFirstFrames() {
  StepBatch batch(*this);
  for (int round = 0; round < detail::kMaxStepRounds && !pendingFirstFrame_.empty(); ++round) {
    runningFirstFrame_.swap(pendingFirstFrame_);
    for (const auto& ref : runningFirstFrame_) {
      Component* component = ref.Get();
      if (!component) continue;
      component->startQueued_ = false;
      // One disabled before its first frame gets it when it is enabled again.
      if (component->started_ || !component->enableCalled_) continue;
      component->started_ = true;
      RunStep(*component, [component] { component->OnFirstFrame(); });
      if (component->unusedSteps_ & Component::kFirstFrameStep) {
        UnusedSteps().Add(typeid(*component), Component::kFirstFrameStep);
      }
    }
    runningFirstFrame_.clear();
  }
  batch.Finish();
}

std::uint8_t Engine::StepBit(StepList list) {
  constexpr std::uint8_t bits[] = {Component::kPhysicsStep, Component::kFrameStep, Component::kAfterFrameStep};
  return bits[list];
}

void Engine::AddToStepLists(Component& component) {
  component.unusedSteps_ |= UnusedSteps().Find(typeid(component));
  for (int list = 0; list < kStepLists; ++list) {
    if (component.unusedSteps_ & StepBit(static_cast<StepList>(list)) || component.stepIndex_[list] >= 0) continue;
    auto& components = stepLists_[list].components;
    component.stepIndex_[list] = static_cast<int>(components.size());
    components.push_back(&component);
  }
}

void Engine::RemoveFromStepList(Component& component, StepList list) {
  int& index = component.stepIndex_[list];
  if (index < 0) return;
  stepLists_[list].components[static_cast<std::size_t>(index)] = nullptr;
  stepLists_[list].holes = true;
  index = -1;
}

void Engine::RemoveFromStepLists(Component& component) {
  for (int list = 0; list < kStepLists; ++list) RemoveFromStepList(component, static_cast<StepList>(list));
}

void Engine::CompactStepList(StepList list) {
  StepListState& state = stepLists_[list];
  if (state.walking != 0 || !state.holes) return;
  auto& components = state.components;
  std::size_t kept = 0;
  for (Component* component : components) {
    if (!component) continue;
    component->stepIndex_[list] = static_cast<int>(kept);
    components[kept++] = component;
  }
  components.resize(kept);
  state.holes = false;
}

void Engine::StepAll(StepList list) {
  StepListState& state = stepLists_[list];
  auto& components = state.components;
  CompactStepList(list);
  ++state.walking;
  detail::ScopeExit walked{[&state] { --state.walking; }};
  // Components enabled during the walk are appended past `count` and start next time.
  const std::size_t count = components.size();
  for (std::size_t i = 0; i < count; ++i) {
    Component* component = components[i];
    if (!component || !component->started_) continue;
    RunStep(*component, [component, list] {
      switch (list) {
        case kPhysicsList:
          component->OnPhysicsStep();
          break;
        case kFrameList:
          component->OnFrame();
          break;
        default:
          component->OnAfterFrame();
          break;
      }
    });
    if (component->unusedSteps_ & StepBit(list)) {
      RemoveFromStepList(*component, list);
      UnusedSteps().Add(typeid(*component), StepBit(list));
    }
  }
}

}  // namespace engine
