#pragma once

#include <filesystem>
#include <functional>

namespace engine {

// Keeps a folder (the per-user data folder) across runs. On the desktop that is the file system itself and every
// call here does nothing more. In the browser the folder lives in memory and is mirrored into the page's IndexedDB:
// Open loads the stored copy before anything reads the folder, and Flush writes the folder back after a save.
// A browser without IndexedDB (or one that refuses it, as private windows may) leaves the folder in memory only:
// the game plays unsaved, and Open says so once on the console. Main thread only.
class PersistentStorage {
 public:
  // Makes `folder` persistent, then calls `ready`: on the desktop at once; in the browser once the stored copy is
  // in the folder, later, from the page's event loop (Open returns first). An exception escaping `ready` is reported.
  static void Open(const std::filesystem::path& folder, std::function<void()> ready);
  // True once Open found persistent storage (always on the desktop).
  static bool Persistent();
  // True where the folder lives in memory and a save needs Flush (the browser).
  static bool Mirrored();
  // Browser: writes the folder back to IndexedDB; a flush asked while one runs follows it. Desktop: nothing.
  static void Flush();
};

}  // namespace engine
