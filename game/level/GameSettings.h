#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/data/DataAsset.h"
#include "game/level/LevelSettings.h"

namespace game {

// The designed list of level kinds, each with the level index from which it applies, and the lookup for any level
// index, also beyond the list:
//
//   {"type": "GameSettings", "levelsSettings": [
//     {"startLevel": 0, "settings": {"asset": "levels/easy.json"}},
//     {"startLevel": 5, "settings": {"asset": "levels/long.json"}}]}
//
// Designers keep: at least one entry, every entry with its settings, start levels distinct. The list may be stored
// in any order; the first lookup sorts it in place.
class GameSettings : public engine::DataAsset {
 public:
  struct LevelSettingsParameters {
    static const engine::TypeInfo& StaticType();

    std::int32_t startLevel = 0;          // first level index (from 0) these settings apply to
    engine::Ref<LevelSettings> settings;  // required
  };

  static const engine::TypeInfo& StaticType();

  // The settings of the entry with the greatest startLevel not above `level`: a level below every start level gets
  // the first entry, every level from the last start level on gets the last one. Sorts the list first when it has
  // not been sorted since it was loaded or set. Draws no random numbers.
  //
  // IndexOutOfRangeError for an empty list. Entries without settings sort last and are left out of the search;
  // InvalidOperationError when no entry has settings.
  engine::Ref<LevelSettings> GetLevelSettings(std::int32_t level);

  const std::vector<LevelSettingsParameters>& LevelsSettings() const { return levelsSettings; }
  // Replaces the list, as an edit of the asset does: the next lookup sorts again.
  void SetLevelsSettings(std::vector<LevelSettingsParameters> list);

 private:
  // Entries with settings by startLevel ascending (equal start levels in no particular order), then the entries
  // without; levelNumbers from the result.
  void SortLevelsSettings();

  std::vector<LevelSettingsParameters> levelsSettings;  // stored in the asset
  bool initialized = false;                             // not stored: sorted since loaded or set
  std::vector<std::int32_t> levelNumbers;               // not stored: startLevel of each sorted entry
};

}  // namespace game
