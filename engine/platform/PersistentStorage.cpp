#include "engine/platform/PersistentStorage.h"

#include <exception>
#include <string>
#include <utility>

#include "engine/core/Errors.h"

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#endif

namespace engine {

namespace {

struct State {
  std::function<void()> ready;
  bool persistent = false;
};

State& TheState() {
  static State state;
  return state;
}

void RunReady() {
  std::function<void()> ready = std::move(TheState().ready);
  TheState().ready = nullptr;
  if (!ready) return;
  try {
    ready();
  } catch (...) {
    ReportUnhandledError("PersistentStorage::Open()", std::current_exception());
  }
}

}  // namespace

#ifdef __EMSCRIPTEN__

}  // namespace engine

// Called by the page's script when the stored copy is loaded (persistent = 1) or cannot be (0).
extern "C" EMSCRIPTEN_KEEPALIVE void jetstack_storage_opened(int persistent) {
  engine::TheState().persistent = persistent != 0;
  engine::RunReady();
}

namespace engine {

// Mounts IndexedDB's copy at `folder` and loads it; IDBFS keeps the folder's files in one database named after it.
// Tells jetstack_storage_opened how it went.
EM_JS(void, jetstack_storage_open, (const char* path), {
  var folder = UTF8ToString(path);
  var unsaved = function(why) {
    console.warn("PersistentStorage::Open(): " + folder + ": no persistent storage in this browser (" + why +
                 "); the game plays, but nothing is saved");
    Module["_jetstack_storage_opened"](0);
  };
  if (typeof indexedDB == "undefined") return unsaved("no IndexedDB");
  try {
    FS.mkdirTree(folder);
    FS.mount(IDBFS, {}, folder);
  } catch (e) {
    return unsaved(e);
  }
  FS.syncfs(
      true, function(error) {
        if (error) return unsaved(error);
        Module["_jetstack_storage_opened"](1);
      });
});

void PersistentStorage::Open(const std::filesystem::path& folder, std::function<void()> ready) {
  TheState().ready = std::move(ready);
  jetstack_storage_open(folder.string().c_str());
}

void PersistentStorage::Flush() {
  if (!TheState().persistent) return;
  // One write-back at a time: a flush asked meanwhile runs when it ends, so the last save always lands.
  EM_ASM({
    var sync = Module["jetstackSync"] || (Module["jetstackSync"] = {running : false, again : false});
    var run = function() {
      sync.running = true;
      FS.syncfs(
          false, function(error) {
            sync.running = false;
            if (error) console.warn("PersistentStorage::Flush(): the save did not reach IndexedDB: " + error);
            if (sync.again) {
              sync.again = false;
              run();
            }
          });
    };
    if (sync.running)
      sync.again = true;
    else
      run();
  });
}

#else

void PersistentStorage::Open(const std::filesystem::path&, std::function<void()> ready) {
  TheState().persistent = true;
  TheState().ready = std::move(ready);
  RunReady();
}

void PersistentStorage::Flush() {}

#endif

bool PersistentStorage::Persistent() { return TheState().persistent; }

bool PersistentStorage::Mirrored() {
#ifdef __EMSCRIPTEN__
  return true;
#else
  return false;
#endif
}

}  // namespace engine
