#include "game/race/GameplayManager.h"

#include <fmt/format.h>

#include <cmath>
#include <string>

#include "engine/data/Reflection.h"
#include "game/level/Course.h"

namespace game {

namespace {

engine::Ref<GameplayManager>& Registered() {
  static engine::Ref<GameplayManager> instance;
  return instance;
}

void CheckGameplayManagerValues(const GameplayManager& manager, engine::FieldProblems& problems) {
  const float unit = manager.fuelUnitDuration;
  problems.Check("fuelUnitDuration", "GameplayManager::fuelUnitDuration",
                 unit > 0.0f && std::isfinite(unit) ? std::string() : fmt::format("{} is not a duration > 0", unit));
}

}  // namespace

const engine::TypeInfo& GameplayManager::StaticType() {
  static const engine::TypeInfo type = engine::TypeInfo::Builder<GameplayManager>("GameplayManager")
                                           .Field("preventLosing", &GameplayManager::preventLosing,
                                                  engine::BoolFromConfiguratorAttribute("Prevent losing"))
                                           .Field("fuelUnitDuration", &GameplayManager::fuelUnitDuration,
                                                  engine::FloatFromConfiguratorAttribute("Fuel duration per unit"))
                                           .Check(&CheckGameplayManagerValues)
                                           .Build();
  return type;
}

engine::Ref<GameplayManager> GameplayManager::Instance() { return Registered(); }

void GameplayManager::OnCreate() {
  if (Registered() != nullptr) return;
  Registered() = engine::Ref<GameplayManager>(this);
}

void GameplayManager::OnDestroy() {
  if (Registered() == this) Registered().Reset();
}

void GameplayManager::OnCharacterDeath(Character& /*character*/) {}

void GameplayManager::OnCharacterFinish(Character& /*character*/) {}

}  // namespace game
