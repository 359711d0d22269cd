#pragma once

#include <filesystem>
#include <string_view>

namespace engine {

// The folders the device gives a program. Each call asks the platform again; neither needs SDL_Init.
class PlatformFolders {
 public:
  // The per-user data folder of `application`, one level below the platform's data folder (on Linux
  // "$XDG_DATA_HOME/<application>/", by default "~/.local/share/<application>/"), made if missing; empty when the
  // platform has none or it cannot be made.
  static std::filesystem::path UserData(std::string_view application);
  // The folder holding the running executable; empty when the platform cannot tell.
  static std::filesystem::path Executable();
};

}  // namespace engine
