/*
 * Keeps preferences as typed values in memory and mirrors them to one JSON file. The constructor
 * loads the file; setters change only the map and set dirty_, and Save writes the whole map at the
 * end of a frame while attached, on request, or from the destructor. Loading sets saveBlocked_
 * when the file on disk must stay as it is, and nothing here clears it again. Store and engine can
 * go in either order, since each side drops its pointer to the other.
 */
#include "engine/data/PreferenceStore.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/core/Errors.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

// The first few lines of a list, for one message.
std::string Summarize(const std::vector<std::string>& lines) {
  // Five lines a to e become "a; b; c; and 2 more"; exactly three are joined with no tail.
  constexpr std::size_t kShown = 3;
  std::string text;
  for (std::size_t i = 0; i < lines.size() && i < kShown; ++i) {
    if (i > 0) text += "; ";
    text += lines[i];
  }
  if (lines.size() > kShown) text += fmt::format("; and {} more", lines.size() - kShown);
  return text;
}

}  // namespace

// Tells the stores attached to an engine that it is going, so none of them touches it afterwards.
class PreferenceStoreLink final : public EngineSystem {
 public:
  explicit PreferenceStoreLink(Engine&) {}
  ~PreferenceStoreLink() override {
    // With engine_ null, a later Detach returns at once instead of removing a hook from an engine
    // that is gone.
    for (PreferenceStore* store : stores) {
      store->engine_ = nullptr;
      store->hook_ = 0;
    }
  }
  // Not owned. AttachTo adds a store and Detach, which the store's destructor runs, takes it out,
  // so no entry outlives its store.
  std::vector<PreferenceStore*> stores;
};

PreferenceStore::PreferenceStore(fs::path file, Reporter reporter)
    : file_(std::move(file)), reporter_(std::move(reporter)) {
  // Runs after the members are set, because loading may already report through reporter_.
  Load();
}

PreferenceStore::~PreferenceStore() {
  // Also retries a write that failed earlier, even if nothing has changed since, because retry_ is
  // still set.
  Save();
  Detach();
}

void PreferenceStore::Report(const std::string& message) const {
  if (reporter_) {
    reporter_(message);
  } else {
    std::fprintf(stderr, "%s\n", message.c_str());
  }
}

void PreferenceStore::Load() {
  if (file_.empty()) {
    saveBlocked_ = true;  // whoever made the store without a file has said why
    return;
  }
  const auto refuse = [this](const std::string& problem) {
    saveBlocked_ = true;
    Report(fmt::format("PreferenceStore: {}: {}; starting with no preferences, and they will not be saved this run",
                       file_.string(), problem));
  };
  std::string problem;
  // From here on file access goes through target_, while messages keep naming file_, the path the
  // caller gave.
  if (!PreferenceStoreFile::Resolve(file_, target_, problem)) return refuse(problem);

  const PreferenceStoreFile::ReadOutcome read = PreferenceStoreFile::Read(target_, kMaxFileBytes);
  using Status = PreferenceStoreFile::Status;
  if (read.status == Status::Refused || read.status == Status::Failed) return refuse(read.problem);
  PreferenceStoreFile::RemoveInterruptedSaves(target_);
  // No file is a normal first start: the map stays empty and saving stays allowed.
  if (read.status == Status::Missing) return;
  if (read.status == Status::TooLarge) {
    return KeepAside(read, fmt::format("is {} bytes, far more than a preference file holds (at most {}), so it was "
                                       "not read",
                                       read.size, kMaxFileBytes));
  }

  PreferenceStoreFormat::ReadResult result = PreferenceStoreFormat::Read(read.text);
  if (!result.unreadable.empty()) return KeepAside(read, fmt::format("cannot be parsed ({})", result.unreadable));
  // A file read without complaint, even one with no entries, leaves dirty_ unset, so loading alone
  // does not rewrite it.
  if (result.skipped.empty()) {
    values_ = std::move(result.values);
    return;
  }
  if (result.values.empty()) {
    return KeepAside(read, fmt::format("holds no well-formed entry ({})", Summarize(result.skipped)));
  }

  // Some entries are good: keep a copy of the file as it is, then write back the good ones, so the bad ones are
  // reported and kept this once and no entry is lost if the game stops in between.
  const std::string left = fmt::format("left out {} malformed entr{} ({})", result.skipped.size(),
                                       result.skipped.size() == 1 ? "y" : "ies", Summarize(result.skipped));
  // Taken before the copy is tried, so the good entries are usable this run even if the copy
  // fails.
  values_ = std::move(result.values);
  fs::path aside;
  std::string error;
  if (!PreferenceStoreFile::KeepCopyAside(target_, read.text, aside, error)) {
    saveBlocked_ = true;
    Report(
        fmt::format("PreferenceStore: {}: {} and cannot keep a copy of it ({}); loaded the other {}, and the "
                    "preferences will not be saved this run so the file stays as it is",
                    file_.string(), left, error, values_.size()));
    return;
  }
  Report(fmt::format("PreferenceStore: {}: {}; kept the file as it was as {} and loaded the other {}", file_.string(),
                     left, aside.string(), values_.size()));
  // Save returns early unless dirty_ or retry_ is set, so the cleaned-up file would not be written
  // without this.
  dirty_ = true;
  Save();
}

// Decides whether saving stays possible after an unusable file: once it is kept aside, later saves
// may write to target_; if that fails, saving is blocked so they cannot replace the only copy.
void PreferenceStore::KeepAside(const PreferenceStoreFile::ReadOutcome& read, const std::string& why) {
  fs::path aside;
  std::string error;
  if (!PreferenceStoreFile::KeepAside(target_, read, aside, error)) {
    saveBlocked_ = true;
    Report(
        fmt::format("PreferenceStore: {}: {}, and cannot be kept aside ({}); starting with no preferences, and "
                    "they will not be saved this run",
                    file_.string(), why, error));
    return;
  }
  Report(fmt::format("PreferenceStore: {}: {}; kept it as {} and starting with no preferences", file_.string(), why,
                     aside.string()));
}

// The getters do not convert between kinds: after SetInt("volume", 3), GetFloat("volume", 1.0f)
// gives 1.0, the same as for a missing key.
std::string PreferenceStore::GetString(std::string_view key, std::string_view defaultValue) const {
  auto it = values_.find(key);
  if (it != values_.end()) {
    if (auto* value = std::get_if<std::string>(&it->second)) return *value;
  }
  return std::string(defaultValue);
}

std::int32_t PreferenceStore::GetInt(std::string_view key, std::int32_t defaultValue) const {
  auto it = values_.find(key);
  if (it != values_.end()) {
    if (auto* value = std::get_if<std::int32_t>(&it->second)) return *value;
  }
  return defaultValue;
}

float PreferenceStore::GetFloat(std::string_view key, float defaultValue) const {
  auto it = values_.find(key);
  if (it != values_.end()) {
    if (auto* value = std::get_if<float>(&it->second)) return *value;
  }
  return defaultValue;
}

void PreferenceStore::SetString(std::string_view key, std::string value) { Set("SetString", key, std::move(value)); }
void PreferenceStore::SetInt(std::string_view key, std::int32_t value) { Set("SetInt", key, value); }
void PreferenceStore::SetFloat(std::string_view key, float value) { Set("SetFloat", key, value); }

void PreferenceStore::Set(const char* operation, std::string_view key, Value value) {
  // The file is JSON, which holds only UTF-8 text: anything else would make every later write fail. Keys already
  // held were checked when they came in, and an unchanged value costs nothing.
  auto it = values_.find(key);
  if (it == values_.end() && !PreferenceStoreFormat::IsUtf8(key)) {
    throw FormatError(fmt::format("PreferenceStore::{}(): the key is not UTF-8 text", operation));
  }
  // The kind counts too: int 5 over int 5 returns early, but float 5 over int 5 is stored and
  // marks the map dirty.
  if (it != values_.end()) {
    // Same kind and bits: nothing to write. (NaN is compared by kind only, so setting NaN twice writes once.)
    const bool same =
        it->second.index() == value.index() &&
        (it->second == value || (std::holds_alternative<float>(value) && std::isnan(std::get<float>(value)) &&
                                 std::isnan(std::get<float>(it->second))));
    if (same) return;
  }
  // Both text checks throw before the map is touched, so a refused call leaves the old value and
  // dirty_ as they were.
  if (auto* text = std::get_if<std::string>(&value); text && !PreferenceStoreFormat::IsUtf8(*text)) {
    throw FormatError(fmt::format("PreferenceStore::{}(): the value for '{}' is not UTF-8 text", operation, key));
  }
  if (it == values_.end()) {
    values_.emplace(std::string(key), std::move(value));
  } else {
    it->second = std::move(value);
  }
  dirty_ = true;
}

bool PreferenceStore::HasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

void PreferenceStore::DeleteKey(std::string_view key) {
  auto it = values_.find(key);
  // Deleting an absent key causes no write.
  if (it == values_.end()) return;
  values_.erase(it);
  dirty_ = true;
}

bool PreferenceStore::Save() {
  if (!dirty_ && !retry_) return true;
  // dirty_ stays set here, and the false tells the caller that changes exist only in memory.
  if (saveBlocked_) return false;
  // A failed write is tried again by the next explicit Save, at exit, or once something changes; not every frame.
  dirty_ = false;
  // Set before the attempt and cleared only on success. After a failure dirty_ is false and retry_
  // true, so the end-of-frame hook stays quiet while a direct Save call gets past the first check.
  retry_ = true;
  std::string error;
  if (file_.empty()) {
    error = "no preference file";
  } else if (std::string text = PreferenceStoreFormat::Write(values_); text.size() > kMaxFileBytes) {
    // The limit is the one Load reads with, so a file too large to be loaded back is not written.
    error = fmt::format("the preferences take {} bytes, more than the {} a preference file may hold", text.size(),
                        kMaxFileBytes);
  } else if (PreferenceStoreFile::Replace(target_, text, beforeRename_, error)) {
    // A success rearms the report, so a run of failures is told once and a later run is told
    // again.
    failureReported_ = false;
    retry_ = false;
    return true;
  }
  if (!failureReported_) {
    failureReported_ = true;
    Report(fmt::format("PreferenceStore::Save(): {}: cannot write ({}); the game goes on with the values in memory",
                       file_.string(), error));
  }
  return false;
}

void PreferenceStore::AttachTo(Engine& engine) {
  // Leaves any earlier engine first, so a store has at most one hook and one entry in a link.
  Detach();
  engine_ = &engine;
  engine.GetSystem<PreferenceStoreLink>().stores.push_back(this);
  hook_ = engine.AddPhaseHook(Engine::Phase::EndOfFrame, [this] {
    // Tests dirty_ itself because Save alone would also act on retry_ and repeat a failing write
    // every frame.
    if (dirty_) Save();
  });
}

void PreferenceStore::Detach() {
  if (!engine_) return;
  // The hook captures this store, so it has to go before the store does.
  engine_->RemovePhaseHook(Engine::Phase::EndOfFrame, hook_);
  if (auto* link = engine_->FindSystem<PreferenceStoreLink>()) std::erase(link->stores, this);
  engine_ = nullptr;
  hook_ = 0;
}

}  // namespace engine
