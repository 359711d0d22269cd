/*
 * Hands out stored scene objects, making a new one when no live one is left, and takes them back
 * at once or when a task completes. Delayed returns run as detached coroutines that reach the
 * storage through a weak pointer.
 */
#include "game/helpers/ObjectPool.h"

#include <fmt/format.h>

#include <string>
#include <utility>

#include "engine/core/Errors.h"
#include "engine/data/Instantiate.h"
#include "game/helpers/TaskUtils.h"

namespace SceneHelpers {

namespace {

using Storage = std::unordered_set<engine::Ref<engine::SceneObject>>;

// The parameters are taken by value because the coroutine can outlive its caller. If the awaited
// task throws, the insert is never reached.
engine::Task<> AddWhenComplete(std::weak_ptr<Storage> pool, engine::Ref<engine::SceneObject> obj,
                               engine::Task<> addOnComplete) {
  co_await addOnComplete;
  // The pool may have gone while the task ran: then there is nothing to return to.
  if (const auto storage = pool.lock()) storage->insert(std::move(obj));
}

}  // namespace

ObjectPool::ObjectPool(engine::Ref<engine::Template> templ) : template_(std::move(templ)) {}

// The source gets a fresh, empty storage because the other methods use pool_ without a null test.
ObjectPool::ObjectPool(ObjectPool&& other)
    : pool_(std::exchange(other.pool_, std::make_shared<Storage>())), template_(std::move(other.template_)) {}

ObjectPool& ObjectPool::operator=(ObjectPool&& other) {
  if (this != &other) {
    pool_ = std::exchange(other.pool_, std::make_shared<Storage>());
    template_ = std::move(other.template_);
  }
  return *this;
}

engine::SceneObject& ObjectPool::GetOrInstantiate(engine::Task<> autoAddOnComplete) {
  engine::Ref<engine::SceneObject> candidate;
  // The set has no order, so which stored object comes out is unspecified.
  while (!pool_->empty() && candidate == nullptr) {
    // Destroyed objects met here are dropped for good.
    candidate = pool_->extract(pool_->begin()).value();
  }
  if (candidate == nullptr) candidate = engine::Ref<engine::SceneObject>(engine::Instantiate(template_));
  if (autoAddOnComplete.Valid()) AddOnComplete(candidate, std::move(autoAddOnComplete));
  return *candidate;
}

engine::SceneObject& ObjectPool::GetOrInstantiate(float autoAddAfterSeconds, bool realtime) {
  return GetOrInstantiate(TaskUtils::WaitForSeconds(autoAddAfterSeconds, realtime));
}

void ObjectPool::AddOnComplete(const engine::Ref<engine::SceneObject>& obj, engine::Task<> addOnComplete) {
  if (!addOnComplete.Valid()) throw engine::NullReferenceError("ObjectPool::AddOnComplete(): the task is none");
  // The name is read now, for the error label, as the object may be gone by the time the task
  // ends.
  const std::string name = obj ? obj->Name() : std::string("a destroyed object");
  AddWhenComplete(pool_, obj, std::move(addOnComplete)).Forget(fmt::format("ObjectPool::AddOnComplete({})", name));
}

void ObjectPool::Add(const engine::Ref<engine::SceneObject>& obj) { pool_->insert(obj); }

}  // namespace SceneHelpers
