#include <SDL.h>
#include <fmt/core.h>

#include <CLI/CLI.hpp>
#include <exception>
#include <filesystem>
#include <string>

#include "engine/anim/RegisterAnimTypes.h"
#include "engine/core/Engine.h"
#include "engine/core/Version.h"
#include "engine/data/AssetDatabase.h"
#include "engine/data/AssetValidator.h"
#include "engine/data/PreferenceStore.h"
#include "engine/data/TypeRegistry.h"
#include "engine/physics/RegisterPhysicsTypes.h"
#include "engine/render/RegisterRenderTypes.h"
#include "game/data/RegisterPlayerDataTypes.h"
#include "game/helpers/SingletonHelper.h"
#include "game/level/RegisterLevelTypes.h"
#include "game/race/RegisterRaceTypes.h"

namespace {

namespace fs = std::filesystem;

struct Options {
  std::string assets;  // folder of designer data; empty = the default location
  std::string prefs;   // preference file; empty = the per-user data folder
};

// Every type designer data can name, registered once before anything loads.
void RegisterTypes() {
  engine::TypeRegistry& registry = engine::TypeRegistry::Global();
  engine::RegisterDataTypes(registry);
  engine::RegisterPhysicsTypes(registry);
  engine::RegisterAnimTypes(registry);
  engine::RegisterRenderTypes(registry);
  game::RegisterLevelTypes(registry);
  game::RegisterPlayerDataTypes(registry);
  game::RegisterRaceTypes(registry);
}

// --assets, else the folder installed beside the executable, else the source tree's.
fs::path AssetsFolder(const Options& options) {
  if (!options.assets.empty()) return options.assets;
  if (char* base = SDL_GetBasePath()) {
    const fs::path installed = fs::path(base) / ".." / "share" / "jetstack" / "assets";
    SDL_free(base);
    std::error_code error;
    if (fs::is_directory(installed, error)) return installed.lexically_normal();
  }
  return JETSTACK_SOURCE_ASSETS;
}

fs::path PreferenceFile(const Options& options) {
  if (!options.prefs.empty()) return options.prefs;
  return engine::PreferenceStore::DefaultPath();
}

int RunGame(const Options& options) {
  fmt::print("jetstack {}: no window yet; running an empty scene headless for 3 seconds\n", engine::kVersion);
  engine::AssetDatabase assets(AssetsFolder(options));
  engine::Engine engine;
  // Made after the engine so it is closed (and saved) before the engine goes.
  engine::PreferenceStore preferences(PreferenceFile(options));
  preferences.AttachTo(engine);
  SceneHelpers::SingletonHelper::RegisterHook();
  engine.LoadScene("empty", [](engine::Engine&) {});
  engine.RunFor(3.0);
  fmt::print("ran {} frames, {:.2f} s of game time\n", engine.FrameCount(), engine.Time());
  return 0;
}

int Validate(const Options& options) {
  const fs::path folder = AssetsFolder(options);
  std::error_code error;
  if (!fs::is_directory(folder, error)) {
    fmt::print(stderr, "jetstack validate: the assets folder {} does not exist\n", folder.string());
    return 1;
  }
  engine::AssetDatabase assets(folder);
  const auto result = engine::AssetValidator::ValidateAll(
      assets, [](const std::string& problem) { fmt::print(stderr, "{}\n", problem); });
  if (result.problems > 0) {
    fmt::print("jetstack validate: {} problem(s) in {} of {} file(s) under {}\n", result.problems, result.badFiles,
               result.files, folder.string());
    return 1;
  }
  fmt::print("jetstack validate: {} file(s) under {} are valid\n", result.files, folder.string());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    CLI::App app{"jetstack — a jetpack racing game", "jetstack"};
    app.set_version_flag("--version", std::string("jetstack ") + engine::kVersion);
    // Subcommands hand the common options back here: "jetstack validate --assets DIR" works too.
    app.fallthrough();

    Options options;
    app.add_option("--assets", options.assets, "Folder of game assets")->type_name("DIR");
    app.add_option("--prefs", options.prefs, "Preference file")->type_name("FILE");
    CLI::App* validate = app.add_subcommand("validate", "Check every designer data file under the assets folder");

    CLI11_PARSE(app, argc, argv);
    RegisterTypes();
    if (validate->parsed()) return Validate(options);
    return RunGame(options);
  } catch (const std::exception& e) {
    fmt::print(stderr, "jetstack: {}\n", e.what());
    return 1;
  }
}
