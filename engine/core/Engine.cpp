#include "engine/core/Engine.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <exception>
#include <iterator>
#include <typeinfo>
#include <unordered_map>
#include <utility>

#include "engine/core/Errors.h"

namespace engine {

namespace {

// Live engines in the order made; the last is the current one.
std::vector<Engine*>& LiveEngines() {
  static std::vector<Engine*> engines;
  return engines;
}

Engine* current = nullptr;

std::vector<std::function<void(Engine&)>>& BeforeFirstSceneHooks() {
  static std::vector<std::function<void(Engine&)>> hooks;
  return hooks;
}

// Rounding slack when comparing accumulated seconds, far below any step length.
constexpr double kTimeEpsilon = 1e-9;
// Steps that keep queueing new first-frame steps or destructions give up after this many rounds in one frame.
constexpr int kMaxRounds = 64;

// Puts engine state back however the scope is left.
template <class F>
struct ScopeExit {
  F undo;
  ~ScopeExit() { undo(); }
};
template <class F>
ScopeExit(F) -> ScopeExit<F>;

}  // namespace

// While a batch is open, an error that the handler lets out of one of the batch's own steps is kept and the work
// goes on; Finish, at the end of the work, passes the first one on. A batch opened inside another at the same step
// depth joins it. While the stack is already unwinding for another error, the kept error is dropped: it has been
// reported, and a second one cannot pass.
class Engine::StepBatch {
 public:
  explicit StepBatch(Engine& engine)
      : engine_(engine), joined_(engine.batchDepth_ == engine.stepDepth_), outerDepth_(engine.batchDepth_) {
    if (joined_) return;
    outerError_ = std::exchange(engine_.batchError_, nullptr);
    engine_.batchDepth_ = engine_.stepDepth_;
  }
  // Left by another error: what this batch kept is dropped.
  ~StepBatch() {
    if (joined_) return;
    engine_.batchError_ = std::move(outerError_);
    engine_.batchDepth_ = outerDepth_;
  }
  StepBatch(const StepBatch&) = delete;
  StepBatch& operator=(const StepBatch&) = delete;

  void Finish() {
    if (joined_ || !engine_.batchError_) return;
    std::exception_ptr error = std::exchange(engine_.batchError_, nullptr);
    if (std::uncaught_exceptions() == 0) std::rethrow_exception(error);
  }

 private:
  Engine& engine_;
  bool joined_;
  int outerDepth_;
  std::exception_ptr outerError_;
};

template <class T>
class Engine::ScratchList {
 public:
  explicit ScratchList(ScratchPool<T>& pool) : pool_(pool) {
    if (pool_.depth == pool_.lists.size()) pool_.lists.emplace_back();
    list_ = &pool_.lists[pool_.depth++];
  }
  ~ScratchList() {
    list_->clear();
    --pool_.depth;
  }
  ScratchList(const ScratchList&) = delete;
  ScratchList& operator=(const ScratchList&) = delete;

  std::vector<T>& operator*() { return *list_; }
  std::vector<T>* operator->() { return list_; }

 private:
  ScratchPool<T>& pool_;
  std::vector<T>* list_;
};

namespace {

// The steps each component class leaves at their empty defaults, learnt from the first of its instances to reach
// them: the steps of one class are the same for all its instances, so later ones never enter those step lists.
// Keyed by the class's type_info, with a small direct-mapped cache in front, as every switch-on asks.
class UnusedStepsByClass {
 public:
  std::uint8_t Find(const std::type_info& type) {
    Entry& entry = cache_[Slot(type)];
    if (entry.type != &type) {
      const auto it = all_.find(&type);
      entry = {&type, it == all_.end() ? std::uint8_t{0} : it->second};
    }
    return entry.unused;
  }
  void Add(const std::type_info& type, std::uint8_t unused) {
    std::uint8_t& known = all_[&type];
    known |= unused;
    cache_[Slot(type)] = {&type, known};
  }

 private:
  struct Entry {
    const std::type_info* type = nullptr;
    std::uint8_t unused = 0;
  };
  static std::size_t Slot(const std::type_info& type) {
    return (reinterpret_cast<std::uintptr_t>(&type) >> 4) % kSlots;
  }
  static constexpr std::size_t kSlots = 64;
  std::array<Entry, kSlots> cache_{};
  std::unordered_map<const std::type_info*, std::uint8_t> all_;
};

UnusedStepsByClass& UnusedSteps() {
  static UnusedStepsByClass table;
  return table;
}

}  // namespace

Engine::Engine(EngineSettings settings) : settings_(settings) {
  if (!(settings_.fixedDeltaTime > 0.0)) {
    throw InvalidOperationError(fmt::format("Engine: fixedDeltaTime must be > 0, got {}", settings_.fixedDeltaTime));
  }
  if (!(settings_.maximumDeltaTime > 0.0)) {
    throw InvalidOperationError(
        fmt::format("Engine: maximumDeltaTime must be > 0, got {}", settings_.maximumDeltaTime));
  }
  if (!(settings_.timeScale >= 0.0) || !std::isfinite(settings_.timeScale)) {
    throw InvalidOperationError(fmt::format("Engine: timeScale must be >= 0, got {}", settings_.timeScale));
  }
  LiveEngines().push_back(this);
  current = this;
}

Engine::~Engine() {
  if (inFrame_ || stepDepth_ > 0 || loadingScene_) {
    FailAssertion("Engine::~Engine(): destroyed from inside its own frame, steps or scene load");
  }
  destroyQueue_.clear();
  componentDestroyQueue_.clear();
  {
    StepBatch shutdown(*this);  // never finished: nothing can leave a destructor
    while (!roots_.empty()) DestroyNow(roots_.back()->GetSceneObject());
  }
  while (!systems_.empty()) systems_.pop_back();
  // Engines may go in any order; the latest made of those left becomes current.
  std::erase(LiveEngines(), this);
  current = LiveEngines().empty() ? nullptr : LiveEngines().back();
}

Engine& Engine::Current() {
  if (!current) throw InvalidOperationError("Engine::Current(): no engine exists");
  return *current;
}

Engine* Engine::CurrentOrNull() { return current; }

SceneObject& Engine::CreateObject(std::string name, Transform* parent) {
  if (parent && &parent->GetSceneObject().GetEngine() != this) {
    throw InvalidOperationError(fmt::format("Engine::CreateObject(): '{}': the parent '{}' belongs to another engine",
                                            name, parent->GetSceneObject().Name()));
  }
  auto* made = new SceneObject(*this, std::move(name));
  ++objectCount_;
  Transform& transform = made->transform_;
  if (parent) {
    // A fresh object has no components yet, so only its flags follow the parent.
    transform.parent_ = parent;
    parent->children_.push_back(&transform);
    made->activeInHierarchy_ = parent->GetSceneObject().activeInHierarchy_;
    transform.MarkChanged(true);
  } else {
    roots_.push_back(&transform);
  }
  return *made;
}

void Engine::AddRoot(Transform& transform) { roots_.push_back(&transform); }

void Engine::RemoveRoot(Transform& transform) {
  // From the back: the roots made last usually go first.
  const auto it = std::find(roots_.rbegin(), roots_.rend(), &transform);
  if (it != roots_.rend()) roots_.erase(std::next(it).base());
}

void Engine::Unlink(Transform& transform) {
  if (!transform.parent_) {
    RemoveRoot(transform);
    return;
  }
  auto& siblings = transform.parent_->children_;
  siblings.erase(std::find(siblings.begin(), siblings.end(), &transform));
  transform.parent_ = nullptr;
}

void Engine::MarkPersistent(SceneObject& object) { object.transform_.Root().GetSceneObject().persistent_ = true; }

// ---- Lifecycle ----

template <class F>
void Engine::RunStep(Component& component, F&& step) {
  ++stepDepth_;
  runningSteps_.push_back(&component);
  ScopeExit done{[this] {
    runningSteps_.pop_back();
    --stepDepth_;
  }};
  try {
    step();
  } catch (...) {
    ReportStepError(component);
  }
}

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
  for (int round = 0; round < kMaxRounds && !pendingFirstFrame_.empty(); ++round) {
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
  ScopeExit walked{[&state] { --state.walking; }};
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

// ---- Destruction ----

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
  std::vector<Ref<Component>> components;
  std::vector<Ref<SceneObject>> objects;
  for (int round = 0; round < kMaxRounds && (!destroyQueue_.empty() || !componentDestroyQueue_.empty()); ++round) {
    components.swap(componentDestroyQueue_);
    for (const auto& ref : components) {
      if (Component* component = ref.Get()) DestroyComponentNow(*component);
    }
    components.clear();
    objects.swap(destroyQueue_);
    for (const auto& ref : objects) {
      if (SceneObject* object = ref.Get()) DestroyNow(*object);
    }
    objects.clear();
    // Hand the capacity back so steady frames allocate nothing.
    if (componentDestroyQueue_.empty()) componentDestroyQueue_.swap(components);
    if (destroyQueue_.empty()) destroyQueue_.swap(objects);
  }
  batch.Finish();
}

void Engine::DestroyComponentNow(Component& component) {
  StepBatch batch(*this);
  component.destroyRequested_ = true;
  component.dying_ = true;
  NotifyComponentStopped(component);
  if (component.enableCalled_) DisableComponent(component);
  if (component.created_) RunStep(component, [&component] { component.OnDestroy(); });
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
    for (const auto& component : object->components_) {
      if (component->created_) {
        Component* c = component.get();
        RunStep(*c, [c] { c->OnDestroy(); });
      }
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

// ---- Scenes ----

void Engine::AddBeforeFirstSceneHook(std::function<void(Engine&)> hook) {
  BeforeFirstSceneHooks().push_back(std::move(hook));
}

void Engine::LoadScene(std::string name, SceneBuilder builder) {
  if (inFrame_ || stepDepth_ > 0 || buildDepth_ > 0 || loadingScene_) {
    loadPending_ = true;
    pendingSceneName_ = std::move(name);
    pendingSceneBuilder_ = std::move(builder);
    return;
  }
  DoLoadScene(std::move(name), std::move(builder));
}

void Engine::UnloadScene() {
  StepBatch batch(*this);
  ProcessDestroyQueue();
  const std::vector<Transform*> roots = roots_;
  std::vector<Ref<SceneObject>> doomed;
  for (Transform* root : roots) {
    if (!root->GetSceneObject().persistent_) doomed.emplace_back(root->GetSceneObject());
  }
  for (const auto& ref : doomed) {
    if (SceneObject* object = ref.Get()) DestroyNow(*object);
  }
  batch.Finish();
}

void Engine::DoLoadScene(std::string name, SceneBuilder builder) {
  loadingScene_ = true;
  ScopeExit loaded{[this] { loadingScene_ = false; }};
  if (!firstSceneLoaded_) {
    firstSceneLoaded_ = true;
    for (const auto& hook : BeforeFirstSceneHooks()) hook(*this);
  }
  UnloadScene();
  sceneName_ = std::move(name);
  BuildScope scope(*this);
  if (builder) builder(*this);
}

// ---- Time and the frame ----

void Engine::SetFixedDeltaTime(double seconds) {
  if (!(seconds > 0.0) || !std::isfinite(seconds)) {
    throw InvalidOperationError(fmt::format("Engine::SetFixedDeltaTime(): must be > 0, got {}", seconds));
  }
  settings_.fixedDeltaTime = seconds;
}

void Engine::SetTimeScale(double scale) {
  if (!(scale >= 0.0) || !std::isfinite(scale)) {
    throw InvalidOperationError(fmt::format("Engine::SetTimeScale(): must be >= 0, got {}", scale));
  }
  settings_.timeScale = scale;
}

SubscriptionToken Engine::AddPhaseHook(Phase phase, std::function<void()> hook) {
  return phases_[static_cast<int>(phase)].Subscribe(std::move(hook));
}

void Engine::RemovePhaseHook(Phase phase, SubscriptionToken token) {
  phases_[static_cast<int>(phase)].Unsubscribe(token);
}

void Engine::RunPhase(Phase phase) {
  auto& hooks = phases_[static_cast<int>(phase)];
  if (hooks.Empty()) return;
  try {
    hooks.Invoke();
  } catch (...) {
    ReportUnhandledError("Engine", std::current_exception());
  }
}

void Engine::RunFrame(double dt) {
  if (inFrame_) throw InvalidOperationError("Engine::RunFrame(): called from inside a frame");
  if (stepDepth_ > 0) throw InvalidOperationError("Engine::RunFrame(): called from inside a step");
  if (loadingScene_) throw InvalidOperationError("Engine::RunFrame(): called from inside a scene load");
  if (!(dt >= 0.0) || !std::isfinite(dt)) dt = 0.0;
  inFrame_ = true;
  struct FrameGuard {
    bool& flag;
    ~FrameGuard() { flag = false; }
  } guard{inFrame_};
  ++frameCount_;

  realtime_ += dt;
  const double capped = std::min(dt, settings_.maximumDeltaTime);
  unscaledDeltaTime_ = capped;
  unscaledTime_ += capped;
  deltaTime_ = capped * settings_.timeScale;
  time_ += deltaTime_;
  accumulator_ += deltaTime_;

  // A list that is not walked this frame (physics with time stopped) must not gather removed slots.
  for (int list = 0; list < kStepLists; ++list) CompactStepList(static_cast<StepList>(list));
  RunPendingFirstFrames();
  while (accumulator_ + kTimeEpsilon >= settings_.fixedDeltaTime) {
    accumulator_ -= settings_.fixedDeltaTime;
    fixedTime_ += settings_.fixedDeltaTime;
    inPhysicsStep_ = true;
    ScopeExit stepped{[this] { inPhysicsStep_ = false; }};
    RunPendingFirstFrames();
    StepAll(kPhysicsList);
    RunPhase(Phase::PhysicsSimulate);
    RunPhase(Phase::AfterPhysicsStep);
  }
  RunPhase(Phase::Input);
  RunPendingFirstFrames();
  StepAll(kFrameList);
  RunPhase(Phase::AfterFrameSteps);
  StepAll(kAfterFrameList);
  ProcessDestroyQueue();
  if (loadPending_) {
    loadPending_ = false;
    inFrame_ = false;
    std::string name = std::exchange(pendingSceneName_, {});
    const std::string owner = fmt::format("Engine::LoadScene(): '{}'", name);
    // Whoever asked cannot catch a failing builder here; report it and finish the frame.
    try {
      DoLoadScene(std::move(name), std::exchange(pendingSceneBuilder_, {}));
    } catch (...) {
      ReportUnhandledError(owner, std::current_exception());
    }
    inFrame_ = true;
  }
  RunPhase(Phase::Draw);
  RunPhase(Phase::EndOfFrame);
}

double Engine::PhysicsStepFraction() const { return std::clamp(accumulator_ / settings_.fixedDeltaTime, 0.0, 1.0); }

void Engine::RunFor(double seconds, double frameDt) {
  if (!(frameDt > 0.0))
    throw InvalidOperationError(fmt::format("Engine::RunFor(): frameDt must be > 0, got {}", frameDt));
  if (!(seconds > 0.0)) return;  // also NaN, which would make the frame count below undefined
  const auto frames = static_cast<std::uint64_t>(std::ceil(seconds / frameDt - kTimeEpsilon));
  for (std::uint64_t i = 0; i < frames; ++i) RunFrame(frameDt);
}

}  // namespace engine
