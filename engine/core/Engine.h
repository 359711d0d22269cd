#pragma once

#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/core/ChangeTracker.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"

namespace engine {

// A service owned by one engine (physics world, routine scheduler, …): made on first use, destroyed with the engine
// after every object, in the reverse order of making.
class EngineSystem {
 public:
  virtual ~EngineSystem() = default;
  // The component's object stopped being active in the hierarchy, or the component is being destroyed; called
  // before its switch-off step. Systems drop what they keep for it (its routines, for one).
  virtual void OnComponentStopped(Component& /*component*/) {}
};

// Engine settings, checked when the engine is made.
struct EngineSettings {
  double fixedDeltaTime = 0.02;         // s; length of one physics step
  double maximumDeltaTime = 1.0 / 3.0;  // s; longer frames count as this long (bounds the physics steps per frame)
  double timeScale = 1.0;               // game time per real time; 0 stops game time and physics
};

// The frame loop, time, the object registry and scenes. One engine is current at a time (the latest made); the
// free functions below reach it. Main thread only.
//
// Errors: an error thrown by a lifecycle step is reported (ReportUnhandledError) and the frame goes on. A handler
// that rethrows ends the call that ran the step, and the engine puts its own state back on the way out. Work whose
// records would be left half-changed by stopping (a batch of creation and enable steps, an activation change, a
// destruction, a scene unload, the pending first-frame steps) is finished first, then the first error goes on. No
// error leaves the engine's destructor or a step run while the stack is unwinding for another error: those are
// reported and dropped.
//
// A frame, RunFrame(dt):
//   time advance → pending first-frame steps → physics steps, each: pending first-frame steps, OnPhysicsStep of
//   every enabled component, Phase::PhysicsSimulate (sync, simulate, write back, trigger contacts),
//   Phase::AfterPhysicsStep → Phase::Input → pending first-frame steps → OnFrame → Phase::AfterFrameSteps
//   (routines waiting on the next frame or on time) → OnAfterFrame → end-of-frame destruction (and a scene load
//   asked for during the frame) → Phase::Draw → Phase::EndOfFrame.
class Engine {
 public:
  enum class Phase { PhysicsSimulate, AfterPhysicsStep, Input, AfterFrameSteps, Draw, EndOfFrame, Count };
  using SceneBuilder = std::function<void(Engine&)>;

  explicit Engine(EngineSettings settings = {});
  // Destroys every object, persistent ones included, with their switch-off and destruction steps. Never from inside
  // its own frame, steps or scene load (an assertion).
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The current engine; InvalidOperationError when there is none.
  static Engine& Current();
  static Engine* CurrentOrNull();

  // Objects.
  SceneObject& CreateObject(std::string name, Transform* parent = nullptr);
  // Marks for destruction at the end of the frame; the object and its subtree stay alive until then.
  void Destroy(SceneObject& object);
  void Destroy(Component& component);
  // Destroys at once. For tests and tools. Never from inside a step of a component it would destroy (an
  // assertion: the step's memory would go while it runs); something whose destruction is already under way (a
  // destruction step destroying its own object) is left to that destruction.
  void DestroyImmediate(SceneObject& object);
  void DestroyImmediate(Component& component);
  // The object's root survives scene loads.
  void MarkPersistent(SceneObject& object);
  // Root objects in sibling order.
  const std::vector<Transform*>& Roots() const { return roots_; }
  std::size_t ObjectCount() const { return objectCount_; }

  // Objects made while a build scope is open wait for its end before their creation and enable steps, so a scene
  // or a template copy is wired up completely before any of its code runs. Scopes nest. An error that a handler
  // lets out of those steps leaves the scope's end.
  class BuildScope {
   public:
    explicit BuildScope(Engine& engine) : engine_(engine) { engine_.BeginBuild(); }
    ~BuildScope() noexcept(false) { engine_.EndBuild(); }
    BuildScope(const BuildScope&) = delete;
    BuildScope& operator=(const BuildScope&) = delete;

   private:
    Engine& engine_;
  };

  // Hooks run after the creation and enable steps of an outermost build scope's objects, so that systems take in
  // what the scope made in one go (the physics world its colliders and bodies). EndingBuild() is true while those
  // steps run, not while the hooks do.
  SubscriptionToken AddBuildEndHook(std::function<void()> hook);
  void RemoveBuildEndHook(SubscriptionToken token);
  bool EndingBuild() const { return endingBuild_ > 0; }

  // Unloads the current scene (every root not marked persistent) and builds the next one inside a build scope.
  // Asked for during a frame, it happens after that frame's end-of-frame destruction; asked for by a lifecycle
  // step, a scene builder or a before-first-scene hook outside a frame, after the next frame's, so the steps
  // running never see their objects go. Before the first scene, the before-first-scene hooks run.
  void LoadScene(std::string name, SceneBuilder builder);
  const std::string& SceneName() const { return sceneName_; }
  // Run once by every engine before its first scene loads, in the order added.
  static void AddBeforeFirstSceneHook(std::function<void(Engine&)> hook);

  // Frames on the virtual clock: dt is the real time since the last frame, in seconds. InvalidOperationError from
  // inside a frame, a step or a scene load.
  void RunFrame(double dt);
  // Frames of frameDt until at least `seconds` of real time have passed.
  void RunFor(double seconds, double frameDt = 1.0 / 60.0);

  // Scaled seconds since start, read at the start of the frame; inside a physics step, the physics clock.
  double Time() const { return inPhysicsStep_ ? fixedTime_ : time_; }
  // Scaled length of this frame; inside a physics step, FixedDeltaTime().
  double DeltaTime() const { return inPhysicsStep_ ? settings_.fixedDeltaTime : deltaTime_; }
  double UnscaledTime() const { return unscaledTime_; }
  double UnscaledDeltaTime() const { return unscaledDeltaTime_; }
  // Real seconds since the engine started, uncapped.
  double RealtimeSinceStartup() const { return realtime_; }
  double FixedTime() const { return fixedTime_; }
  double FixedDeltaTime() const { return settings_.fixedDeltaTime; }
  void SetFixedDeltaTime(double seconds);  // > 0, else InvalidOperationError
  double TimeScale() const { return settings_.timeScale; }
  void SetTimeScale(double scale);  // >= 0, else InvalidOperationError
  // Frames started so far: 1 during the first frame.
  std::uint64_t FrameCount() const { return frameCount_; }
  bool InPhysicsStep() const { return inPhysicsStep_; }
  bool InFrame() const { return inFrame_; }
  // How far this frame stands between the last physics step and the next, 0..1: a drawing places a body that far
  // from its pose before the last step towards its pose after it. Read after the frame's physics steps.
  double PhysicsStepFraction() const;

  // Which transforms moved, for the engine's systems.
  ChangeTracker& Changes() { return changes_; }

  // The engine's T, made as T(Engine&) on first use.
  template <class T>
  T& GetSystem();
  // The engine's T, or nullptr when none was made.
  template <class T>
  T* FindSystem() const;

  // Engine systems (physics, routines, input, renderer) hang their work on the phases of the frame.
  SubscriptionToken AddPhaseHook(Phase phase, std::function<void()> hook);
  void RemovePhaseHook(Phase phase, SubscriptionToken token);

 private:
  friend class SceneObject;
  friend class Component;
  friend class Transform;

  void BeginBuild();
  void EndBuild();

  // Lifecycle plumbing.
  void OnComponentAdded(Component& component);
  void ActivationChanged(SceneObject& root, bool active);
  void Awaken(const std::vector<Ref<Component>>& components);
  void EnableComponent(Component& component);
  void DisableComponent(Component& component);
  void NotifyComponentStopped(Component& component);
  // Runs one lifecycle step; an error is reported with the component's name and the frame goes on.
  template <class F>
  void RunStep(Component& component, F&& step);
  void ReportStepError(Component& component);
  class StepBatch;
  // Lists for one walk, from a pool that nested walks take from in turn; a deque keeps them in place.
  template <class T>
  struct ScratchPool {
    std::deque<std::vector<T>> lists;
    std::size_t depth = 0;
    // Made up front, so that the first walks of a race allocate nothing.
    void Reserve(std::size_t count, std::size_t entries) {
      while (lists.size() < count) lists.emplace_back().reserve(entries);
    }
  };
  template <class T>
  class ScratchList;
  // After a re-parent out of a subtree given to Destroy: clears the marks of what no longer goes with it.
  void UpdateDestroyRequested(SceneObject& object);
  bool IsQueuedForDestroy(const SceneObject& object) const;
  void QueueFirstFrame(Component& component);
  void RunPendingFirstFrames();
  // The steps the engine calls on every enabled component: a list each.
  enum StepList { kPhysicsList, kFrameList, kAfterFrameList, kStepLists };
  static std::uint8_t StepBit(StepList list);
  void StepAll(StepList list);
  void AddToStepLists(Component& component);
  void RemoveFromStepLists(Component& component);
  void RemoveFromStepList(Component& component, StepList list);
  // Closes up removed slots; only while the list is not being walked.
  void CompactStepList(StepList list);
  void ProcessDestroyQueue();
  void DestroyNow(SceneObject& object);
  void DestroyComponentNow(Component& component);
  // Out of its parent's children or the roots; the links of the rest of its subtree stay.
  void Unlink(Transform& transform);
  void RunPhase(Phase phase);
  void UnloadScene();
  void DoLoadScene(std::string name, SceneBuilder builder);

  void AddRoot(Transform& transform);
  void RemoveRoot(Transform& transform);

  EngineSettings settings_;
  ChangeTracker changes_;  // outlives the objects, which are destroyed in ~Engine's body

  // Objects are owned through the hierarchy: the roots, and every object its children. DestroyNow frees them.
  std::vector<Transform*> roots_;
  std::size_t objectCount_ = 0;

  // Enabled components in enable order, leaving out those whose step is the empty default; nullptr marks a
  // removed slot, closed up before the next walk.
  struct StepListState {
    std::vector<Component*> components;
    bool holes = false;
    int walking = 0;
  };
  StepListState stepLists_[kStepLists];
  std::vector<Ref<Component>> pendingFirstFrame_;
  std::vector<Ref<Component>> runningFirstFrame_;
  std::vector<Ref<SceneObject>> destroyQueue_;
  std::vector<Ref<Component>> componentDestroyQueue_;
  std::vector<Ref<Component>> built_;  // components waiting for the end of the build scope
  int buildDepth_ = 0;
  int endingBuild_ = 0;  // build scopes running their objects' creation and enable steps
  Event<> buildEnd_;
  int stepDepth_ = 0;                     // lifecycle steps running, nested
  std::vector<Component*> runningSteps_;  // the components of those steps, innermost last
  int batchDepth_ = -1;                   // step depth at which the innermost batch opened; -1: none
  std::exception_ptr batchError_;         // the first error that batch keeps
  ScratchPool<Ref<Component>> componentScratch_;
  ScratchPool<SceneObject*> objectScratch_;
  ScratchPool<Ref<SceneObject>> doomedScratch_;
  bool loadingScene_ = false;

  std::string sceneName_;
  bool firstSceneLoaded_ = false;
  bool loadPending_ = false;
  std::string pendingSceneName_;
  SceneBuilder pendingSceneBuilder_;

  Event<> phases_[static_cast<int>(Phase::Count)];
  std::vector<std::pair<const std::type_info*, std::unique_ptr<EngineSystem>>> systems_;

  double time_ = 0, deltaTime_ = 0, unscaledTime_ = 0, unscaledDeltaTime_ = 0, realtime_ = 0;
  double fixedTime_ = 0, accumulator_ = 0;
  std::uint64_t frameCount_ = 0;
  bool inPhysicsStep_ = false;
  bool inFrame_ = false;
};

template <class T>
T* Engine::FindSystem() const {
  static_assert(std::is_base_of_v<EngineSystem, T>, "Engine systems derive from EngineSystem");
  for (const auto& [type, system] : systems_) {
    if (*type == typeid(T)) return static_cast<T*>(system.get());
  }
  return nullptr;
}

template <class T>
T& Engine::GetSystem() {
  if (T* found = FindSystem<T>()) return *found;
  auto made = std::make_unique<T>(*this);
  T& system = *made;
  systems_.emplace_back(&typeid(T), std::move(made));
  return system;
}

// Shorthands on the current engine.
inline SceneObject& CreateObject(std::string name, Transform* parent = nullptr) {
  return Engine::Current().CreateObject(std::move(name), parent);
}
inline void Destroy(SceneObject& object) { Engine::Current().Destroy(object); }
inline void Destroy(Component& component) { Engine::Current().Destroy(component); }

}  // namespace engine
