#pragma once

// Pieces of a race scene for the racer tests, built in code as a segment's designer data would build them.
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/physics/SphereCollider.h"
#include "game/race/GameplayManager.h"
#include "game/racers/Fuel.h"

namespace racertest {

using engine::SceneObject;

inline game::GameplayManager& AddManager(engine::Engine& engine) {
  return engine.CreateObject("Gameplay").AddComponent<game::GameplayManager>();
}

// A fuel pickup at `position`: a trigger sphere of radius 0.5, an idle effect and a fill indicator as children.
inline game::Fuel& AddPickup(engine::Engine& engine, const std::string& name, const glm::vec3& position) {
  SceneObject& object = engine.CreateObject(name);
  object.GetTransform().SetPosition(position);
  object.AddComponent<engine::SphereCollider>().SetIsTrigger(true);
  game::Fuel& fuel = object.AddComponent<game::Fuel>();
  fuel.particles = engine.CreateObject("Glow", &object.GetTransform());
  fuel.remainingFuel = engine.CreateObject("Fill", &object.GetTransform());
  return fuel;
}

// The fill a can shows: its indicator's local y scale.
inline float Fill(const game::Fuel& fuel) { return fuel.remainingFuel->GetTransform().LocalScale().y; }

}  // namespace racertest
