/*
 * Forwards pooling calls to the ObjectPool that belongs to the given template. Operations that
 * need a pool go through GetOrCreatePool, which adds a missing one, while FindPool only looks.
 */
#include "game/helpers/MultiObjectPool.h"

#include <fmt/format.h>

#include <utility>

#include "engine/core/Errors.h"

namespace SceneHelpers {

engine::SceneObject& MultiObjectPool::GetOrInstantiate(const engine::Ref<engine::Template>& templ,
                                                       float autoAddAfterSeconds, bool realtime) {
  return GetOrCreatePool(templ, "GetOrInstantiate").GetOrInstantiate(autoAddAfterSeconds, realtime);
}

engine::SceneObject& MultiObjectPool::GetOrInstantiate(const engine::Ref<engine::Template>& templ,
                                                       engine::Task<> autoAddOnComplete) {
  return GetOrCreatePool(templ, "GetOrInstantiate").GetOrInstantiate(std::move(autoAddOnComplete));
}

void MultiObjectPool::AddOnComplete(const engine::Ref<engine::Template>& templ,
                                    const engine::Ref<engine::SceneObject>& obj, engine::Task<> addOnComplete) {
  // The pool is made before the task is checked, so a call that throws for a missing task still
  // leaves a pool behind.
  GetOrCreatePool(templ, "AddOnComplete").AddOnComplete(obj, std::move(addOnComplete));
}

void MultiObjectPool::Add(const engine::Ref<engine::Template>& templ, const engine::Ref<engine::SceneObject>& obj) {
  GetOrCreatePool(templ, "Add").Add(obj);
}

const ObjectPool* MultiObjectPool::FindPool(const engine::Ref<engine::Template>& templ) const {
  const auto it = pools_.find(templ);
  return it == pools_.end() ? nullptr : &it->second;
}

ObjectPool& MultiObjectPool::GetOrCreatePool(const engine::Ref<engine::Template>& templ, const char* operation) {
  // A template destroyed since it was first used is still its own key; only a reference that never had a target
  // is no key at all.
  if (templ.Identity() == nullptr) {
    throw engine::NullReferenceError(fmt::format("MultiObjectPool::{}(): the template is none", operation));
  }
  // The first argument is the key, the second the template handed to a new ObjectPool. An existing
  // pool is returned untouched, and references to it survive later insertions, because
  // unordered_map never moves its elements.
  return pools_.try_emplace(templ, templ).first->second;
}

}  // namespace SceneHelpers
