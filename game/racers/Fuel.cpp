#include "game/racers/Fuel.h"

#include "engine/anim/TweenComponent.h"
#include "engine/core/Engine.h"
#include "engine/data/Reflection.h"
#include "engine/physics/Collider.h"

namespace game {

namespace {

// Removes the colliders and the idle tweens of the object and its active descendants, switched off at once and
// destroyed at the end of the frame. Walks them without collecting them: the pickup is taken inside a physics step,
// which allocates nothing.
void RemoveCourseParts(engine::SceneObject& object) {
  if (!object.ActiveInHierarchy()) return;
  for (const auto& component : object.Components()) {
    engine::Component* part = component.get();
    if (dynamic_cast<engine::Collider*>(part) || dynamic_cast<engine::TweenComponent*>(part)) {
      part->SetEnabled(false);
      object.GetEngine().Destroy(*part);
    }
  }
  for (engine::Transform* child : object.GetTransform().Children()) RemoveCourseParts(child->GetSceneObject());
}

}  // namespace

const engine::TypeInfo& Fuel::StaticType() {
  static const engine::TypeInfo type = engine::TypeInfo::Builder<Fuel>("Fuel")
                                           .Field("particles", &Fuel::particles)
                                           .Field("remainingFuel", &Fuel::remainingFuel)
                                           .Build();
  return type;
}

void Fuel::SetPickedUp() {
  pickedUp = true;
  if (engine::SceneObject* effect = particles.Get()) GetEngine().Destroy(*effect);
  RemoveCourseParts(GetSceneObject());
}

void Fuel::SetRemainingFuelRatio(float ratio) {
  if (engine::SceneObject* fill = remainingFuel.Get()) fill->GetTransform().SetLocalScale({1.0f, ratio, 1.0f});
}

}  // namespace game
