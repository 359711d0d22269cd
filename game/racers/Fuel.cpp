#include "game/racers/Fuel.h"

#include "engine/core/Engine.h"
#include "engine/data/Reflection.h"
#include "engine/physics/Collider.h"

namespace game {

namespace {

// Walks the object and its active descendants without collecting them: the pickup is taken inside a physics
// step, which allocates nothing.
void RemoveColliders(engine::SceneObject& object) {
  if (!object.ActiveInHierarchy()) return;
  for (const auto& component : object.Components()) {
    if (auto* collider = dynamic_cast<engine::Collider*>(component.get())) {
      collider->SetEnabled(false);
      object.GetEngine().Destroy(*collider);
    }
  }
  for (engine::Transform* child : object.GetTransform().Children()) RemoveColliders(child->GetSceneObject());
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
  RemoveColliders(GetSceneObject());
  // Designer tweens that spin or bob the pickup would be removed here too; the engine offers none yet.
}

void Fuel::SetRemainingFuelRatio(float ratio) {
  if (engine::SceneObject* fill = remainingFuel.Get()) fill->GetTransform().SetLocalScale({1.0f, ratio, 1.0f});
}

}  // namespace game
