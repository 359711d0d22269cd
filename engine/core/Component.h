#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

class Collider;
class Engine;
class PhysicsWorld;
class SceneObject;
class Transform;

// Base of everything attached to a scene object. The engine calls the lifecycle steps below; a step that throws
// is reported through ReportUnhandledError and the frame goes on.
//
// Order for one component: OnCreate once, when its object is first active in the hierarchy; OnEnable each time it
// becomes active and enabled, OnDisable when it stops being so; OnFirstFrame once, before its first OnPhysicsStep or
// OnFrame; then OnPhysicsStep per fixed step, OnFrame and OnAfterFrame per frame while active and enabled;
// OnDestroy at the end of the frame in which it or its object was destroyed (only if OnCreate ran).
class Component : public Object {
 public:
  Component() = default;

  SceneObject& GetSceneObject() const { return *owner_; }
  Transform& GetTransform() const;
  Engine& GetEngine() const;

  // A component is named after its object; one on no object has an empty name, and naming it is an
  // InvalidOperationError.
  const std::string& Name() const override;
  void SetName(std::string name) override;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // The enable step has run and no disable step since: the object is active and the component enabled.
  bool IsActiveAndEnabled() const { return enableCalled_; }
  // Its destruction is under way: its routines have been ended and its switch-off and destruction steps run now;
  // the memory goes when they are done. Nothing new can start on it.
  bool IsBeingDestroyed() const;

  // "<object name> (<Type>)", for reports.
  std::string OwnerDescription() const;

  template <class T>
  T* GetComponent() const;
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  T* GetComponentInParent() const;

 private:
  // The steps are private here, so a derived class can override them but never call these empty versions: the
  // default first-frame, physics, frame, after-frame and destruction steps record that the component does not use
  // them, and the engine then stops calling them, for every component of its class. A class that uses none of the
  // first-frame, physics, frame and after-frame steps is never queued for a first frame at all.
  virtual void OnCreate() {}
  virtual void OnEnable() {}
  virtual void OnDisable() {}
  virtual void OnFirstFrame() { unusedSteps_ |= kFirstFrameStep; }
  virtual void OnFrame() { unusedSteps_ |= kFrameStep; }
  virtual void OnAfterFrame() { unusedSteps_ |= kAfterFrameStep; }
  virtual void OnPhysicsStep() { unusedSteps_ |= kPhysicsStep; }
  virtual void OnTriggerContact(Collider& /*other*/) {}
  virtual void OnDestroy() { unusedSteps_ |= kDestroyStep; }

 private:
  friend class Engine;
  friend class PhysicsWorld;  // delivers OnTriggerContact
  friend class SceneObject;

  SceneObject* owner_ = nullptr;
  bool enabled_ = true;
  bool created_ = false;       // OnCreate ran
  bool enableCalled_ = false;  // OnEnable ran, OnDisable not since
  bool started_ = false;       // OnFirstFrame ran
  bool startQueued_ = false;
  bool inBuild_ = false;  // made inside a build scope that has not ended yet
  bool destroyRequested_ = false;
  bool dying_ = false;  // destroyed on its own by a destruction that is running; see also its object's
  static constexpr std::uint8_t kPhysicsStep = 1, kFrameStep = 2, kAfterFrameStep = 4, kFirstFrameStep = 8;
  static constexpr std::uint8_t kAllSteps = 15;  // the steps after the switch-on
  static constexpr std::uint8_t kDestroyStep = 16;
  // Steps left at their empty defaults, learnt on the first call; what one instance learns holds for its class.
  std::uint8_t unusedSteps_ = 0;
  int stepIndex_[3] = {-1, -1, -1};  // slots in the engine's lists of enabled components, one list per step
};

}  // namespace engine
