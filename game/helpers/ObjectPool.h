#pragma once

#include <cstddef>
#include <memory>
#include <unordered_set>

#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/data/Template.h"
#include "engine/tasks/Task.h"

namespace SceneHelpers {

// Scene objects made from one template, kept for reuse. The pool only keeps references: it never shows, hides,
// moves or re-parents its objects, and a stored object that is destroyed later is dropped when met. Not a scene
// component; main thread only.
class ObjectPool {
 public:
  explicit ObjectPool(engine::Ref<engine::Template> templ = nullptr);
  // The moved-from pool is left empty; returns pending for it follow the stored objects.
  ObjectPool(ObjectPool&& other);
  ObjectPool& operator=(ObjectPool&& other);
  ObjectPool(const ObjectPool&) = delete;
  ObjectPool& operator=(const ObjectPool&) = delete;

  // Affects only the objects made afterwards.
  const engine::Ref<engine::Template>& Template() const { return template_; }
  void SetTemplate(engine::Ref<engine::Template> templ) { template_ = std::move(templ); }

  // A stored live object, or a new copy of the template (its own position, rotation and active state; no parent);
  // NullReferenceError when there is neither. With a task, the object comes back into this pool when the task
  // completes (at once when it already has).
  engine::SceneObject& GetOrInstantiate(engine::Task<> autoAddOnComplete = {});
  // As above, back after that much scaled time (real time with `realtime`).
  engine::SceneObject& GetOrInstantiate(float autoAddAfterSeconds, bool realtime = false);

  // Stores `obj` when the task completes successfully. A task that ends cancelled or with an error leaves `obj`
  // out and is reported as an unhandled error of the return. Nothing cancels a pending return: it stores `obj` even
  // if it was stored, handed out or destroyed meanwhile. A pool destroyed first is left alone.
  void AddOnComplete(const engine::Ref<engine::SceneObject>& obj, engine::Task<> addOnComplete);
  // Stores `obj` now; storing it twice keeps it once. Neither its life nor its template is checked.
  void Add(const engine::Ref<engine::SceneObject>& obj);

  // Stored references, destroyed ones included until they are met.
  std::size_t StoredCount() const { return pool_->size(); }
  bool Contains(const engine::Ref<engine::SceneObject>& obj) const { return pool_->contains(obj); }

 private:
  using Storage = std::unordered_set<engine::Ref<engine::SceneObject>>;

  // Shared with pending returns, which hold it weakly.
  std::shared_ptr<Storage> pool_ = std::make_shared<Storage>();
  engine::Ref<engine::Template> template_;
};

}  // namespace SceneHelpers
