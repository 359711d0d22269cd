/*
 * Keeps a fuel time and a stack of cans in step with each other, and switches the flames. Adding
 * and consuming both end in SetFuelDuration(), which drops surplus cans from the top and rescales
 * the top one. It never creates cans, so AddFuel() has to push the new can before it raises the
 * time.
 */
#include "game/racers/Jetpack.h"

#include <fmt/format.h>

#include <cmath>

#include "engine/anim/ParticleEmitter.h"
#include "engine/core/Engine.h"
#include "engine/core/Errors.h"
#include "engine/data/Reflection.h"
#include "game/race/GameplayManager.h"
#include "game/racers/Fuel.h"

namespace game {

namespace {

// Cans a racer carries before the list has to grow.
constexpr std::size_t kReservedCans = 16;

}  // namespace

const engine::TypeInfo& Jetpack::StaticType() {
  static const engine::TypeInfo type = engine::TypeInfo::Builder<Jetpack>("Jetpack")
                                           .Field("particles", &Jetpack::particles)
                                           .Field("fuelRoot", &Jetpack::fuelRoot)
                                           .Field("fuelRootOffset", &Jetpack::fuelRootOffset)
                                           .Field("fuelIncrementalOffset", &Jetpack::fuelIncrementalOffset)
                                           .Field("fuelRootRotation", &Jetpack::fuelRootRotation)
                                           .Build();
  return type;
}

Jetpack::Jetpack() { fuelCans.reserve(kReservedCans); }

void Jetpack::OnEnable() {
  engine::SceneObject* root = fuelRoot.Get();
  engine::Transform& stack = root ? root->GetTransform() : GetTransform();
  stack.ReserveChildren(stack.ChildCount() + kReservedCans);
}

float Jetpack::UnitDuration(const char* operation) const {
  const GameplayManager* manager = GameplayManager::Instance().Get();
  if (!manager) {
    throw engine::InvalidOperationError(
        fmt::format("Jetpack::{}(): {}: no GameplayManager is registered", operation, OwnerDescription()));
  }
  const float unit = manager->fuelUnitDuration;
  // Written as a negated comparison so that NaN is refused along with zero and negative units; the
  // second test refuses infinity.
  if (!(unit > 0.0f) || !std::isfinite(unit)) {
    throw engine::InvalidOperationError(fmt::format("Jetpack::{}(): {}: fuelUnitDuration {} is not a duration > 0",
                                                    operation, OwnerDescription(), unit));
  }
  return unit;
}

void Jetpack::SetFuelDuration(float value) {
  engine::Engine& engine = GetEngine();
  // A NaN time also lands here and empties the tank. This branch returns before the unit is read,
  // so emptying works without a gameplay manager.
  if (!(value > 0.0f)) {
    fuelDuration = 0.0f;
    for (const auto& can : fuelCans) {
      if (Fuel* fuel = can.Get()) engine.Destroy(fuel->GetSceneObject());
    }
    fuelCans.clear();
    return;
  }
  fuelDuration = value;
  const float units = value / UnitDuration("SetFuelDuration");
  // In double: a tank of many tiny units must not overflow the count.
  const double needed = std::max(std::ceil(static_cast<double>(units)), 1.0);
  while (static_cast<double>(fuelCans.size()) > needed) {
    // The can may already be gone, in which case only its entry is dropped.
    if (Fuel* fuel = fuelCans.back().Get()) engine.Destroy(fuel->GetSceneObject());
    fuelCans.pop_back();
  }
  if (needed <= static_cast<double>(fuelCans.size())) {
    // With 5 s left and a unit of 2 s, units is 2.5, needed 3 and top 2, so the third can shows
    // 0.5. An exact 4 s gives needed 2, top 1 and a full can. As needed is at least 1, the
    // subtraction cannot wrap even if the division underflows to 0.
    const std::size_t top = static_cast<std::size_t>(needed) - 1;
    if (Fuel* fuel = fuelCans[top].Get()) fuel->SetRemainingFuelRatio(units - static_cast<float>(top));
  } else if (!fuelCans.empty()) {
    // Fewer cans than units (the unit was changed while cans were carried, or rounded): every carried can stands
    // for a whole unit, the top one too.
    if (Fuel* fuel = fuelCans.back().Get()) fuel->SetRemainingFuelRatio(1.0f);
  }
}

void Jetpack::ConsumeFuel(float duration) { SetFuelDuration(fuelDuration - duration); }

void Jetpack::AddFuel(Fuel& fuel) {
  // Checked before the can moves, so a bad unit leaves the stack as it was.
  const float unit = UnitDuration("AddFuel");
  const std::size_t below = fuelCans.size();
  engine::Transform& transform = fuel.GetTransform();
  engine::SceneObject* root = fuelRoot.Get();
  transform.SetParent(root ? &root->GetTransform() : &GetTransform(), true);
  transform.SetLocalRotation(fuelRootRotation);
  // The number of cans already carried is the new can's index, so the first one sits exactly at
  // fuelRootOffset. Rotation and position are local, hence set after the new parent.
  transform.SetLocalPosition(fuelRootOffset + fuelIncrementalOffset * static_cast<float>(below));
  fuelCans.emplace_back(&fuel);
  if (below > 0) {
    // SetFuelDuration() rescales only the top can, so the one being covered must be filled here or
    // it would keep its partial level.
    if (Fuel* previous = fuelCans[below - 1].Get()) previous->SetRemainingFuelRatio(1.0f);
  }
  // Needs the can already in the list: 2.5 units in three cans become 3.5 in four, and the new top
  // shows 0.5.
  SetFuelDuration(fuelDuration + unit);
}

void Jetpack::SetEngineOn(bool value) {
  for (const auto& emitter : particles) {
    engine::ParticleEmitter* flames = emitter.Get();
    if (!flames) continue;
    if (value) {
      flames->Play();
    } else {
      flames->Stop();
    }
  }
}

}  // namespace game
