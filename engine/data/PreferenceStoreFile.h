#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace engine {

// What the preference store does on disk. Only a regular file is ever read, kept aside or replaced: whatever else
// sits at the path (a folder, a device, a FIFO, a socket) is left exactly as it is, and nothing here blocks on it.
// A symbolic link stands for the file it leads to.
class PreferenceStoreFile {
 public:
  enum class Status {
    Missing,   // nothing at the path (or its folder is missing): an empty store
    Read,      // `text` holds the whole file
    TooLarge,  // a regular file of more than the limit: not read
    Refused,   // not a regular file; `problem` says what it is
    Failed,    // could not be checked or read; `problem` says why
  };
  struct ReadOutcome {
    Status status = Status::Missing;
    std::string text;
    std::string problem;      // "is a directory, not a regular file", "cannot be read (Permission denied)"
    std::uintmax_t size = 0;  // bytes of the file when Read or TooLarge
    dev_t device = 0;         // which file was read, so keeping it aside renames that file and no other
    ino_t inode = 0;
  };

  // The file a path stands for: the path itself, or for a symbolic link the file it leads to (which may not exist
  // yet). False with `problem` set when the link leads nowhere that could hold a file.
  static bool Resolve(const std::filesystem::path& path, std::filesystem::path& file, std::string& problem);

  // Reads at most `limit` bytes; opens nothing but a regular file, and that without blocking.
  static ReadOutcome Read(const std::filesystem::path& file, std::size_t limit);

  // Renames the file that was read to "<name>.corrupt-<UTC time>" beside it; false with `error` set when the path
  // no longer holds that file or the rename fails.
  static bool KeepAside(const std::filesystem::path& file, const ReadOutcome& read, std::filesystem::path& aside,
                        std::string& error);
  // Writes `bytes` to a new "<name>.corrupt-<UTC time>" beside `file`, synced, leaving `file` as it is.
  static bool KeepCopyAside(const std::filesystem::path& file, std::string_view bytes, std::filesystem::path& aside,
                            std::string& error);

  // Replaces `file` with `text` so that a crash or power cut leaves either the old or the new file: a temporary
  // file "<name>.tmp-XXXXXX" in the same folder, synced, renamed over it, then the folder synced. `beforeRename`
  // runs after the temporary file is synced. Refuses to replace anything but a regular file.
  static bool Replace(const std::filesystem::path& file, std::string_view text,
                      const std::function<void(const std::filesystem::path& temporary)>& beforeRename,
                      std::string& error);

  // Removes the temporary files that saves interrupted before their rename left beside `file`.
  static void RemoveInterruptedSaves(const std::filesystem::path& file);
};

}  // namespace engine
