#include "game/level/GameSettings.h"

#include <fmt/format.h>

#include <algorithm>

#include "engine/core/Errors.h"
#include "engine/data/Reflection.h"
#include "game/level/AssetLabel.h"

namespace game {

const engine::TypeInfo& GameSettings::LevelSettingsParameters::StaticType() {
  static const engine::TypeInfo type =
      engine::TypeInfo::Builder<LevelSettingsParameters>("GameSettings.LevelSettingsParameters")
          .Field("startLevel", &LevelSettingsParameters::startLevel)
          .Field("settings", &LevelSettingsParameters::settings)
          .Build();
  return type;
}

const engine::TypeInfo& GameSettings::StaticType() {
  static const engine::TypeInfo type = engine::TypeInfo::Builder<GameSettings>("GameSettings")
                                           .Base<engine::DataAsset>()
                                           .Field("levelsSettings", &GameSettings::levelsSettings)
                                           .Build();
  return type;
}

void GameSettings::SetLevelsSettings(std::vector<LevelSettingsParameters> list) {
  levelsSettings = std::move(list);
  initialized = false;
}

void GameSettings::SortLevelsSettings() {
  // A strict weak order (the entries without settings are all equivalent), as std::sort needs.
  std::sort(levelsSettings.begin(), levelsSettings.end(),
            [](const LevelSettingsParameters& a, const LevelSettingsParameters& b) {
              const bool aHas = a.settings != nullptr, bHas = b.settings != nullptr;
              if (aHas != bHas) return aHas;
              return aHas && a.startLevel < b.startLevel;
            });
  levelNumbers.clear();
  for (const LevelSettingsParameters& entry : levelsSettings) levelNumbers.push_back(entry.startLevel);
}

engine::Ref<LevelSettings> GameSettings::GetLevelSettings(std::int32_t level) {
  if (!initialized) {
    SortLevelsSettings();
    initialized = true;
  }
  if (levelsSettings.empty()) {
    throw engine::IndexOutOfRangeError(
        fmt::format("GameSettings::GetLevelSettings(): {}: levelsSettings is empty", AssetLabel(*this)));
  }
  // Only the sorted front of the list, the entries with settings, takes part: the start levels of entries without
  // settings would put the searched numbers out of order.
  const auto withSettings = static_cast<std::ptrdiff_t>(
      std::count_if(levelsSettings.begin(), levelsSettings.end(),
                    [](const LevelSettingsParameters& entry) { return entry.settings != nullptr; }));
  if (withSettings == 0) {
    throw engine::InvalidOperationError(fmt::format(
        "GameSettings::GetLevelSettings(): {}: no entry of levelsSettings has its settings", AssetLabel(*this)));
  }
  const auto begin = levelNumbers.begin(), end = begin + withSettings;
  const auto at = std::lower_bound(begin, end, level);
  std::ptrdiff_t r;
  if (at != end && *at == level) {
    r = at - begin;
  } else {
    // `at` is the first start level above `level` (or the end): the entry before it applies.
    r = std::max<std::ptrdiff_t>(at - begin - 1, 0);
  }
  return levelsSettings[static_cast<std::size_t>(r)].settings;
}

}  // namespace game
