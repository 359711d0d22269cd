#include "engine/platform/PlatformFolders.h"

#include <SDL.h>

#include <string>

namespace engine {

namespace fs = std::filesystem;

fs::path PlatformFolders::UserData(std::string_view application) {
  // No organisation level: an empty one puts the folder straight under the data folder, named once.
  const std::string name(application);
  char* folder = SDL_GetPrefPath("", name.c_str());
  if (!folder) return {};
  fs::path path(folder);
  SDL_free(folder);
  return path;
}

fs::path PlatformFolders::Executable() {
  char* folder = SDL_GetBasePath();
  if (!folder) return {};
  fs::path path(folder);
  SDL_free(folder);
  return path;
}

}  // namespace engine
