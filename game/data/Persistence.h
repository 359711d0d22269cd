#pragma once

#include <string_view>

namespace engine {
class PreferenceStore;
}

namespace game {

// The player's progress between runs: the current level index, the vibration preference and the amounts of the
// owned items, as one compact JSON text in the preference store under PreferenceKey:
//
//   {"currentLevel":4,"vibrate":false,"inventoryIds":[1,7],"inventoryAmounts":[120,3]}
//
// The four members in this order, no white space anywhere, inventoryAmounts[i] belonging to inventoryIds[i].
// MainManager loads it in its creation step; the gameplay manager saves it at the end of every race. Main thread
// only.
class Persistence {
 public:
  static constexpr std::string_view PreferenceKey = "persistence";
  // Where Load keeps a stored text it could not use in whole, so that the next Save does not destroy it: this key,
  // or the first of "persistence.unreadable.2", ".3", … that is free or already holds the same text.
  static constexpr std::string_view UnreadableKey = "persistence.unreadable";

  Persistence() = delete;

  // The store Load and Save read and write, owned by whoever opened it; set it to nullptr before the store goes.
  static void SetPreferenceStore(engine::PreferenceStore* store);
  static engine::PreferenceStore* PreferenceStore();

  // Empties the inventory (Inventory::ClearAll), then sets MainManager::Instance()'s CurrentLevel, the haptic
  // on/off flag and the item amounts from the stored text. No text, or white space only: level 0, vibration on,
  // nothing owned. Members are matched by name in any order, with any JSON white space; a missing member keeps its
  // default, other names are ignored; amounts beyond the ids are ignored.
  //
  // A stored text it cannot use in whole is kept under UnreadableKey, and Load then ends with a FormatError
  // naming the problems and that key:
  // - not a JSON object: nothing is set (level and flag stay as they were, the inventory stays empty);
  // - else everything usable is set and the rest is left out: a member of the wrong kind (as if it were
  //   missing), and an item whose id or amount is not a whole number in range, that has no amount or whose
  //   amount is negative ("Amount cannot be negative.").
  // An error of an inventory listener propagates after the text has been kept aside.
  // InvalidOperationError, with nothing changed, when no MainManager is registered or no store is set.
  static void Load();

  // Stores the current level, the haptic flag and every positive amount, in the inventory's order, as the text
  // above, replacing the value under PreferenceKey; the store writes its file on its own schedule.
  // InvalidOperationError, with nothing stored, when no MainManager is registered or no store is set.
  static void Save();
};

}  // namespace game
