#include "game/data/Persistence.h"

#include <fmt/format.h>

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Errors.h"
#include "engine/data/PreferenceStore.h"
#include "game/data/Inventory.h"
#include "game/race/MainManager.h"
#include "game/ui/HapticManager.h"

namespace game {

namespace {

using nlohmann::json;

// The record loaded into and saved from. Its members' order is their order in the stored text.
struct Data {
  std::int32_t currentLevel = 0;               // MainManager's CurrentLevel
  bool vibrate = true;                         // the haptic on/off flag
  std::vector<std::int32_t> inventoryIds;      // ItemSettings::id of each owned item
  std::vector<std::int64_t> inventoryAmounts;  // in step with inventoryIds

  void Clear() {
    currentLevel = 0;
    vibrate = true;
    inventoryIds.clear();
    inventoryAmounts.clear();
  }
};

// Made when Persistence is first used and never replaced; only meaningful during a load or a save.
Data& TheData() {
  static Data data;
  return data;
}

engine::PreferenceStore*& Store() {
  static engine::PreferenceStore* store = nullptr;
  return store;
}

MainManager& RequireManager(const char* operation) {
  MainManager* manager = MainManager::Instance().Get();
  if (!manager) throw engine::InvalidOperationError(fmt::format("{}: no MainManager is registered", operation));
  return *manager;
}

engine::PreferenceStore& RequireStore(const char* operation) {
  engine::PreferenceStore* store = Store();
  if (!store) throw engine::InvalidOperationError(fmt::format("{}: no preference store is set", operation));
  return *store;
}

bool IsBlank(const std::string& text) { return text.find_first_not_of(" \t\n\r\f\v") == std::string::npos; }

template <class Whole>
std::optional<Whole> ReadWhole(const json& value) {
  constexpr auto kMin = std::numeric_limits<Whole>::min();
  constexpr auto kMax = std::numeric_limits<Whole>::max();
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    if (number <= static_cast<std::uint64_t>(kMax)) return static_cast<Whole>(number);
  } else if (value.is_number_integer()) {
    const auto number = value.get<std::int64_t>();
    if (number >= kMin && number <= kMax) return static_cast<Whole>(number);
  }
  return std::nullopt;
}

template <class Whole>
std::string NotWhole() {
  return fmt::format("not a whole number from {} to {}", std::numeric_limits<Whole>::min(),
                     std::numeric_limits<Whole>::max());
}

// The entries of the list member `name`, none where an entry is not a Whole; a missing member is an empty list.
template <class Whole>
std::vector<std::optional<Whole>> ReadList(const json& record, const char* name, std::vector<std::string>& problems) {
  std::vector<std::optional<Whole>> entries;
  const auto member = record.find(name);
  if (member == record.end()) return entries;
  if (!member->is_array()) {
    problems.push_back(fmt::format("{}: not a list", name));
    return entries;
  }
  for (const json& value : *member) {
    entries.push_back(ReadWhole<Whole>(value));
    if (!entries.back()) problems.push_back(fmt::format("{}[{}]: {}", name, entries.size() - 1, NotWhole<Whole>()));
  }
  return entries;
}

// The members of `record` into `data`, leaving out whatever is not of its kind and saying why in `problems`; only
// the items with a usable id and amount reach the lists.
void ReadRecord(const json& record, Data& data, std::vector<std::string>& problems) {
  if (const auto level = record.find("currentLevel"); level != record.end()) {
    if (const auto value = ReadWhole<std::int32_t>(*level)) {
      data.currentLevel = *value;
    } else {
      problems.push_back(fmt::format("currentLevel: {}", NotWhole<std::int32_t>()));
    }
  }
  if (const auto vibrate = record.find("vibrate"); vibrate != record.end()) {
    if (vibrate->is_boolean()) {
      data.vibrate = vibrate->get<bool>();
    } else {
      problems.push_back("vibrate: not true or false");
    }
  }
  const auto ids = ReadList<std::int32_t>(record, "inventoryIds", problems);
  const auto amounts = ReadList<std::int64_t>(record, "inventoryAmounts", problems);
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i == amounts.size()) {
      problems.push_back(fmt::format("inventoryAmounts holds {} amounts for {} ids: inventoryIds[{}] on have none",
                                     amounts.size(), ids.size(), i));
      break;
    }
    if (!ids[i] || !amounts[i]) continue;
    if (*amounts[i] < 0) {
      problems.push_back(fmt::format("inventoryAmounts[{}] (item {}): Amount cannot be negative.", i, *ids[i]));
      continue;
    }
    data.inventoryIds.push_back(*ids[i]);
    data.inventoryAmounts.push_back(*amounts[i]);
  }
}

// "parse error at line 1, column 9: ..." without the library's "[json.exception.parse_error.101] ".
std::string ParseProblem(const json::parse_error& error) {
  std::string what = error.what();
  if (auto close = what.find("] "); what.starts_with("[json.exception") && close != std::string::npos) {
    what.erase(0, close + 2);
  }
  return what;
}

// At most this many problems are listed in one message; a long broken list is named by its first few entries.
constexpr std::size_t kListedProblems = 5;

std::string JoinProblems(const std::vector<std::string>& problems) {
  std::string joined;
  for (std::size_t i = 0; i < problems.size() && i < kListedProblems; ++i) {
    if (i > 0) joined += "; ";
    joined += problems[i];
  }
  if (problems.size() > kListedProblems) joined += fmt::format("; and {} more", problems.size() - kListedProblems);
  return joined;
}

// Stores `text` under UnreadableKey, or the first numbered key after it that is free or holds the same text, so no
// text kept earlier is replaced; returns the key.
std::string KeepAside(engine::PreferenceStore& store, const std::string& text) {
  std::string key(Persistence::UnreadableKey);
  for (int n = 2; store.HasKey(key) && store.GetString(key) != text; ++n) {
    key = fmt::format("{}.{}", Persistence::UnreadableKey, n);
  }
  store.SetString(key, text);
  return key;
}

// The level, the flag, then the items in the record's order.
void Apply(MainManager& manager, const Data& data) {
  manager.SetCurrentLevel(data.currentLevel);
  HapticManager::SetEnabled(data.vibrate);
  for (std::size_t i = 0; i < data.inventoryIds.size(); ++i) {
    Inventory::SetAmount(data.inventoryIds[i], data.inventoryAmounts[i]);
  }
}

std::string Write(const Data& data) {
  nlohmann::ordered_json record;
  record["currentLevel"] = data.currentLevel;
  record["vibrate"] = data.vibrate;
  record["inventoryIds"] = data.inventoryIds;
  record["inventoryAmounts"] = data.inventoryAmounts;
  return record.dump();  // compact: no white space
}

}  // namespace

void Persistence::SetPreferenceStore(engine::PreferenceStore* store) { Store() = store; }

engine::PreferenceStore* Persistence::PreferenceStore() { return Store(); }

void Persistence::Load() {
  MainManager& manager = RequireManager("Persistence::Load()");
  engine::PreferenceStore& store = RequireStore("Persistence::Load()");
  Data& data = TheData();
  data.Clear();
  Inventory::ClearAll();
  const std::string text = store.GetString(PreferenceKey);
  if (IsBlank(text)) {
    Apply(manager, data);
    return;
  }

  std::vector<std::string> problems;
  bool readable = false;
  try {
    const json record = json::parse(text);
    if (record.is_object()) {
      ReadRecord(record, data, problems);
      readable = true;
    } else {
      problems.push_back("not a JSON object");
    }
  } catch (const json::parse_error& error) {
    problems.push_back(ParseProblem(error));
  }

  try {
    if (readable) Apply(manager, data);
  } catch (...) {
    KeepAside(store, text);  // the items after the failing one were not loaded: the next save would drop them
    throw;
  }
  if (!problems.empty()) {
    const std::string key = KeepAside(store, text);
    throw engine::FormatError(fmt::format("Persistence::Load(): \"{}\": {}; the text is kept under \"{}\"",
                                          PreferenceKey, JoinProblems(problems), key));
  }
}

void Persistence::Save() {
  MainManager& manager = RequireManager("Persistence::Save()");
  engine::PreferenceStore& store = RequireStore("Persistence::Save()");
  Data& data = TheData();
  data.Clear();
  data.currentLevel = manager.CurrentLevel();
  data.vibrate = HapticManager::Enabled();
  for (const auto& [id, amount] : Inventory::OwnedAmounts()) {
    if (amount <= 0) continue;
    data.inventoryIds.push_back(id);
    data.inventoryAmounts.push_back(amount);
  }
  store.SetString(PreferenceKey, Write(data));
}

}  // namespace game
