/*
 * Keeps a scene object's own active flag, layer and component list, and tells the engine when its
 * effective activity changes or a component joins. Activity in the hierarchy is only read here:
 * the new value is worked out and handed to the engine. Bad arguments are refused with an
 * exception before any member changes.
 */
#include "engine/core/SceneObject.h"

#include <fmt/format.h>

#include "engine/core/Engine.h"
#include "engine/core/Errors.h"

namespace engine {

SceneObject::SceneObject(Engine& engine, std::string name)
    : engine_(&engine), transform_(*this), name_(std::move(name)) {}

SceneObject::~SceneObject() = default;

void SceneObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  const Transform* parent = transform_.Parent();
  // Switching on a child of an inactive parent gives false, which equals the stored value, so only
  // its own flag changes.
  const bool inHierarchy = active && (!parent || parent->GetSceneObject().activeInHierarchy_);
  if (inHierarchy != activeInHierarchy_) engine_->ActivationChanged(*this, inHierarchy);
}

void SceneObject::SetLayer(int layer) {
  if (layer < 0 || layer > 31) {
    throw InvalidOperationError(fmt::format("SceneObject::SetLayer(): '{}': layer {} is outside 0..31", Name(), layer));
  }
  layer_ = static_cast<std::uint8_t>(layer);
}

Component& SceneObject::AddComponent(std::unique_ptr<Component> component) {
  if (!component)
    throw NullReferenceError(fmt::format("SceneObject::AddComponent(): '{}': no component given", Name()));
  if (component->owner_) {
    throw InvalidOperationError(fmt::format("SceneObject::AddComponent(): '{}': the {} already belongs to '{}'", Name(),
                                            component->TypeName(), component->owner_->Name()));
  }
  if (destroyRequested_) {
    throw InvalidOperationError(fmt::format("SceneObject::AddComponent(): '{}' is being destroyed", Name()));
  }
  Component& added = *component;
  // Owner and list entry are set first, so the component is reachable from its object when the
  // engine hears of it.
  added.owner_ = this;
  components_.push_back(std::move(component));
  engine_->OnComponentAdded(added);
  return added;
}

}  // namespace engine
