#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>

#include "engine/core/Engine.h"

namespace engine {

class PreferenceStoreLink;

// The player's key-value preferences (strings, 32-bit integers, floats) in one JSON file. Every write replaces the
// file atomically: a temporary file in the same folder, flushed and synced, renamed over the old one, then the
// folder synced. A file that cannot be parsed is kept aside as "<name>.corrupt-<UTC time>" and the store starts
// empty; a failed write is reported once and the values stay in memory. Main thread only.
class PreferenceStore {
 public:
  // Receives each report (one line); the default prints it to stderr.
  using Reporter = std::function<void(const std::string& message)>;

  // Reads `file` now; a missing file is an empty store.
  explicit PreferenceStore(std::filesystem::path file, Reporter reporter = {});
  // Saves what changed, then detaches.
  ~PreferenceStore();
  PreferenceStore(const PreferenceStore&) = delete;
  PreferenceStore& operator=(const PreferenceStore&) = delete;

  // "prefs.json" in the per-user data folder (SDL_GetPrefPath); empty when there is none.
  static std::filesystem::path DefaultPath();

  // Getters return the default when the key is missing or holds another kind of value.
  std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;
  // Keys and text must be UTF-8 (FormatError otherwise, and the store keeps what it had).
  void SetString(std::string_view key, std::string value);
  std::int32_t GetInt(std::string_view key, std::int32_t defaultValue = 0) const;
  void SetInt(std::string_view key, std::int32_t value);
  float GetFloat(std::string_view key, float defaultValue = 0.0f) const;
  void SetFloat(std::string_view key, float value);
  bool HasKey(std::string_view key) const;
  void DeleteKey(std::string_view key);

  // Writes the file now if anything changed since the last write; false when the write failed.
  bool Save();
  bool HasUnsavedChanges() const { return dirty_ || retry_; }
  const std::filesystem::path& Path() const { return file_; }

  // Saves at the end of every frame of `engine` in which something changed. The store may outlive the engine: it
  // detaches itself when the engine goes.
  void AttachTo(Engine& engine);
  void Detach();

  // For tests: runs after the temporary file is written and synced, before it is renamed over the file.
  void SetBeforeRenameHook(std::function<void(const std::filesystem::path& temporary)> hook) {
    beforeRename_ = std::move(hook);
  }

 private:
  friend class PreferenceStoreLink;
  using Value = std::variant<std::int32_t, float, std::string>;

  void Load();
  // FormatError for a key or text that is not UTF-8.
  void Set(const char* operation, std::string_view key, Value value);
  void Report(const std::string& message) const;
  std::string Serialize() const;
  bool WriteAtomically(const std::string& text, std::string& error);

  std::filesystem::path file_;
  Reporter reporter_;
  std::map<std::string, Value, std::less<>> values_;
  bool dirty_ = false;            // changed since the last write
  bool retry_ = false;            // the last write failed
  bool saveBlocked_ = false;      // the file on disk could not be read or kept aside: never overwrite it
  bool failureReported_ = false;  // one report per run of failed writes
  Engine* engine_ = nullptr;
  SubscriptionToken hook_ = 0;
  std::function<void(const std::filesystem::path&)> beforeRename_;
};

}  // namespace engine
