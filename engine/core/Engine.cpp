#include "engine/core/Engine.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

#include "engine/core/EngineSteps.h"
#include "engine/core/Errors.h"

// The engine's making and shutdown, objects and roots, and scenes. Lifecycle steps and build scopes are in
// EngineLifecycle.cpp, destruction in EngineDestruction.cpp, time and the frame loop in EngineFrame.cpp.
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

// Destructions or first-frame steps queued in one frame, and objects or components in one walk, before the queues
// and the scratch lists have to grow.
constexpr std::size_t kReservedEntries = 64;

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
  // Room for a busy frame's destructions and first-frame steps up front, so that the first ones in a race do not
  // grow the queues.
  destroyQueue_.reserve(kReservedEntries);
  componentDestroyQueue_.reserve(kReservedEntries);
  pendingFirstFrame_.reserve(kReservedEntries);
  runningFirstFrame_.reserve(kReservedEntries);
  componentScratch_.Reserve(2, kReservedEntries);
  objectScratch_.Reserve(2, kReservedEntries);
  doomedScratch_.Reserve(1, kReservedEntries);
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
  if (const auto it = std::find(siblings.begin(), siblings.end(), &transform); it != siblings.end()) siblings.erase(it);
  transform.parent_ = nullptr;
}

void Engine::MarkPersistent(SceneObject& object) { object.transform_.Root().GetSceneObject().persistent_ = true; }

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
  detail::ScopeExit loaded{[this] { loadingScene_ = false; }};
  if (!firstSceneLoaded_) {
    firstSceneLoaded_ = true;
    for (const auto& hook : BeforeFirstSceneHooks()) hook(*this);
  }
  UnloadScene();
  sceneName_ = std::move(name);
  BuildScope scope(*this);
  if (builder) builder(*this);
}

}  // namespace engine
