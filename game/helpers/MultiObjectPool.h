#pragma once

#include <unordered_map>

#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/data/Template.h"
#include "engine/tasks/Task.h"
#include "game/helpers/ObjectPool.h"

namespace SceneHelpers {

// One ObjectPool per template (by identity), made on first use and kept for the life of this object. Every
// operation takes the template first and then does what the ObjectPool operation of the same name does; a template
// that is none is a NullReferenceError.
class MultiObjectPool {
 public:
  MultiObjectPool() = default;

  engine::SceneObject& GetOrInstantiate(const engine::Ref<engine::Template>& templ, float autoAddAfterSeconds,
                                        bool realtime = false);
  engine::SceneObject& GetOrInstantiate(const engine::Ref<engine::Template>& templ,
                                        engine::Task<> autoAddOnComplete = {});
  void AddOnComplete(const engine::Ref<engine::Template>& templ, const engine::Ref<engine::SceneObject>& obj,
                     engine::Task<> addOnComplete);
  void Add(const engine::Ref<engine::Template>& templ, const engine::Ref<engine::SceneObject>& obj);

  std::size_t PoolCount() const { return pools_.size(); }
  // The template's pool, or nullptr before its first use.
  const ObjectPool* FindPool(const engine::Ref<engine::Template>& templ) const;

 private:
  ObjectPool& GetOrCreatePool(const engine::Ref<engine::Template>& templ, const char* operation);

  std::unordered_map<engine::Ref<engine::Template>, ObjectPool> pools_;
};

}  // namespace SceneHelpers
