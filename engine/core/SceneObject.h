#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"

namespace engine {

// A node of the scene: name, own active flag, layer, transform and an ordered list of components. Made and owned
// by the Engine (Engine::CreateObject); nothing else keeps it alive.
class SceneObject final : public Object {
 public:
  SceneObject(Engine& engine, std::string name);
  ~SceneObject() override;

  const std::string& Name() const override { return name_; }
  void SetName(std::string name) override { name_ = std::move(name); }

  Engine& GetEngine() const { return *engine_; }
  Transform& GetTransform() { return transform_; }
  const Transform& GetTransform() const { return transform_; }

  bool ActiveSelf() const { return activeSelf_; }
  // Own flag and every ancestor's.
  bool ActiveInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);

  int Layer() const { return layer_; }
  void SetLayer(int layer);  // 0..31, else InvalidOperationError

  // Survives scene loads; set by Engine::MarkPersistent on a root.
  bool IsPersistent() const { return persistent_; }
  bool IsDestroyRequested() const { return destroyRequested_; }

  // Adds a component at the end of the list. On an active object outside a build scope its creation and enable
  // steps run before this returns.
  template <class T, class... Args>
  T& AddComponent(Args&&... args);
  // Takes a component made elsewhere (e.g. by the designer-data layer).
  Component& AddComponent(std::unique_ptr<Component> component);

  const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }
  // Room for this many components, for builders that know how many come.
  void ReserveComponents(std::size_t count) { components_.reserve(count); }

  // First component of type T on this object, or nullptr.
  template <class T>
  T* GetComponent() const;
  template <class T>
  void GetComponents(std::vector<T*>& out) const;  // appends
  // This object, then its descendants depth-first; objects inactive in the hierarchy are skipped unless asked.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;  // appends
  // This object, then its ancestors, nearest first.
  template <class T>
  T* GetComponentInParent() const;

 private:
  friend class Component;  // IsBeingDestroyed() reads dying_
  friend class Engine;
  friend class Transform;

  template <class T>
  static T* FindInChildren(const SceneObject& object, bool includeInactive);
  template <class T>
  static void CollectInChildren(const SceneObject& object, bool includeInactive, std::vector<T*>& out);

  // What the engine's walks read comes first, in the object's first cache line; the transform's links and change
  // counts fill the second.
  Engine* engine_;
  std::vector<std::unique_ptr<Component>> components_;
  std::uint8_t layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool persistent_ = false;
  bool destroyRequested_ = false;
  bool dying_ = false;         // collected by a destruction that is running; freed before it returns
  bool destroySteps_ = false;  // a component was created whose class may use its destruction step
  Transform transform_;
  std::string name_;
};

inline bool Component::IsBeingDestroyed() const { return dying_ || (owner_ && owner_->dying_); }

template <class T, class... Args>
T& SceneObject::AddComponent(Args&&... args) {
  static_assert(std::is_base_of_v<Component, T>, "AddComponent<T>: T must derive from Component");
  return static_cast<T&>(AddComponent(std::make_unique<T>(std::forward<Args>(args)...)));
}

template <class T>
T* SceneObject::GetComponent() const {
  for (const auto& component : components_) {
    if (auto* match = dynamic_cast<T*>(component.get())) return match;
  }
  return nullptr;
}

template <class T>
void SceneObject::GetComponents(std::vector<T*>& out) const {
  for (const auto& component : components_) {
    if (auto* match = dynamic_cast<T*>(component.get())) out.push_back(match);
  }
}

template <class T>
T* SceneObject::FindInChildren(const SceneObject& object, bool includeInactive) {
  if (!includeInactive && !object.activeInHierarchy_) return nullptr;
  if (T* match = object.GetComponent<T>()) return match;
  for (const Transform* child : object.transform_.Children()) {
    if (T* match = FindInChildren<T>(child->GetSceneObject(), includeInactive)) return match;
  }
  return nullptr;
}

template <class T>
void SceneObject::CollectInChildren(const SceneObject& object, bool includeInactive, std::vector<T*>& out) {
  if (!includeInactive && !object.activeInHierarchy_) return;
  object.GetComponents<T>(out);
  for (const Transform* child : object.transform_.Children()) {
    CollectInChildren<T>(child->GetSceneObject(), includeInactive, out);
  }
}

template <class T>
T* SceneObject::GetComponentInChildren(bool includeInactive) const {
  return FindInChildren<T>(*this, includeInactive);
}

template <class T>
void SceneObject::GetComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
  CollectInChildren<T>(*this, includeInactive, out);
}

template <class T>
T* SceneObject::GetComponentInParent() const {
  for (const Transform* t = &transform_; t != nullptr; t = t->Parent()) {
    if (T* match = t->GetSceneObject().GetComponent<T>()) return match;
  }
  return nullptr;
}

template <class T>
T* Component::GetComponent() const {
  return owner_->GetComponent<T>();
}

template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
  return owner_->GetComponentInChildren<T>(includeInactive);
}

template <class T>
T* Component::GetComponentInParent() const {
  return owner_->GetComponentInParent<T>();
}

}  // namespace engine
