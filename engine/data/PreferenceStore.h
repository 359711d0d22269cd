#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "engine/core/Engine.h"
#include "engine/data/PreferenceStoreFile.h"
#include "engine/data/PreferenceStoreFormat.h"

namespace engine {

class PreferenceStoreLink;

// The player's key-value preferences (strings, 32-bit integers, floats) in one JSON file (PreferenceStoreFormat).
// Every write replaces the file atomically (PreferenceStoreFile::Replace); temporary files of a save cut short are
// removed at the next start. Every value written reads back as the same value. Only a regular file is read, kept
// aside or replaced: a folder, device, FIFO or socket at the path is reported, left alone, and the store runs with
// its values unsaved. What cannot be read is kept aside as "<name>.corrupt-<UTC time>", so nothing is lost:
// - a file of more than kMaxFileBytes, unread, and the store starts empty;
// - a file that is not a JSON object, or none of whose entries is well-formed, and the store starts empty;
// - a file with some malformed entries (or some of a kind this version does not know): a copy of it as it was, and
//   the store keeps the other entries and writes them back at once.
// A failed write is reported once and the values stay in memory. Main thread only.
class PreferenceStore {
 public:
  // Receives each report (one line); the default prints it to stderr.
  using Reporter = std::function<void(const std::string& message)>;

  // Reads `file` now; a missing file is an empty store, and so is an empty path, whose saves fail
  // without a report.
  explicit PreferenceStore(std::filesystem::path file, Reporter reporter = {});
  // Saves what changed, then detaches.
  ~PreferenceStore();
  PreferenceStore(const PreferenceStore&) = delete;
  PreferenceStore& operator=(const PreferenceStore&) = delete;

  // Far more than a preference file ever holds: a larger file is kept aside unread, and a save that would write
  // more fails.
  static constexpr std::size_t kMaxFileBytes = 4u << 20;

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
  using Value = PreferenceStoreFormat::Value;

  void Load();
  // Keeps the unreadable file aside by renaming it; `why` says what is wrong with it.
  void KeepAside(const PreferenceStoreFile::ReadOutcome& read, const std::string& why);
  // FormatError for a key or text that is not UTF-8.
  void Set(const char* operation, std::string_view key, Value value);
  void Report(const std::string& message) const;

  std::filesystem::path file_;    // as given, for messages
  std::filesystem::path target_;  // the file it stands for (a symbolic link followed)
  Reporter reporter_;
  PreferenceStoreFormat::Values values_;
  bool dirty_ = false;            // changed since the last write
  bool retry_ = false;            // the last write failed
  bool saveBlocked_ = false;      // the path holds something not to be replaced: never write it
  bool failureReported_ = false;  // one report per run of failed writes
  Engine* engine_ = nullptr;
  SubscriptionToken hook_ = 0;
  std::function<void(const std::filesystem::path&)> beforeRename_;
};

}  // namespace engine
