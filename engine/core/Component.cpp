/*
 * Forwards a component's name, transform and engine lookups to its owning object, and turns a
 * switch of the enabled flag into the engine's enable or disable step. GetTransform() and
 * GetEngine() need an owner; the name and the flag can be read without one.
 */
#include "engine/core/Component.h"

#include <fmt/format.h>

#include "engine/core/Engine.h"
#include "engine/core/Errors.h"
#include "engine/core/SceneObject.h"

namespace engine {

Transform& Component::GetTransform() const { return owner_->GetTransform(); }

Engine& Component::GetEngine() const { return owner_->GetEngine(); }

const std::string& Component::Name() const {
  static const std::string none;
  return owner_ ? owner_->Name() : none;
}

void Component::SetName(std::string name) {
  if (!owner_) {
    throw InvalidOperationError(
        fmt::format("Component::SetName(): the {} belongs to no object, whose name it would take", TypeName()));
  }
  owner_->SetName(std::move(name));
}

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // Without an owner only the flag is kept.
  if (!owner_) return;
  Engine& engine = owner_->GetEngine();
  if (enabled) {
    // enableCalled_ keeps the enable step from running twice in a row.
    if (created_ && !IsBeingDestroyed() && owner_->ActiveInHierarchy() && !enableCalled_) engine.EnableComponent(*this);
  } else if (enableCalled_) {
    engine.DisableComponent(*this);
  }
}

std::string Component::OwnerDescription() const { return fmt::format("{} ({})", Name(), TypeName()); }

}  // namespace engine
