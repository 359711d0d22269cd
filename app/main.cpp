/*
 * Turns the command line into one run of the jetstack executable and its exit code. Parsed options
 * select one handler; each handler resolves the assets folder, gives up with 1 if that folder is
 * unusable, then copies the options into the settings of the command that does the work. The
 * designer data types must be registered before a handler runs, because the handlers load assets
 * that name them. Exceptions thrown after parsing end up in main, which prints them and returns 1.
 */
#include <fmt/core.h>

#include <exception>
#include <filesystem>
#include <string>

#include "app/CommandLine.h"
#include "app/PlayCommand.h"
#include "app/RaceCommand.h"
#include "app/SoundsCommand.h"
#include "engine/data/AssetDatabase.h"
#include "engine/data/AssetValidator.h"
#include "engine/data/TypeRegistry.h"
#include "engine/platform/PlatformFolders.h"
#include "game/level/LevelBuildCheck.h"
#include "game/race/RegisterGameTypes.h"

namespace {

namespace fs = std::filesystem;

using Options = CommandLine::Options;

// The name of the per-user data folder.
constexpr const char* kApplication = "jetstack";

// Every type designer data can name, registered once before anything loads.
void RegisterTypes() { game::RegisterGameTypes(engine::TypeRegistry::Global()); }

// --assets, else the folder installed beside the executable, else the source tree's.
fs::path AssetsFolder(const Options& options) {
  // An explicit folder wins even when an installed one exists.
  if (!options.assets.empty()) return options.assets;
  if (const fs::path executable = engine::PlatformFolders::Executable(); !executable.empty()) {
    // If the executable's folder is /opt/bin, this gives /opt/bin/../share/jetstack/assets, which
    // is returned as /opt/share/jetstack/assets.
    const fs::path installed = executable / ".." / "share" / "jetstack" / "assets";
    // With an error code, is_directory answers false instead of throwing, so a missing or
    // unreadable folder falls through to the source tree.
    std::error_code error;
    if (fs::is_directory(installed, error)) return installed.lexically_normal();
  }
  return JETSTACK_SOURCE_ASSETS;
}

// False, with the reason printed, when the assets folder is not one (--assets itself was checked by the parser).
bool CheckAssetsFolder(const fs::path& folder) {
  // An empty string means no problem; other text is the reason to print.
  const std::string problem = CommandLine::FolderProblem(folder);
  if (problem.empty()) return true;
  fmt::print(stderr, "jetstack: the assets folder {}: {}\n", folder.string(), problem);
  return false;
}

// --prefs, else "prefs.json" in the per-user data folder; empty, with the reason printed, when there is none.
fs::path PreferenceFile(const Options& options) {
  if (!options.prefs.empty()) return options.prefs;
  const fs::path folder = engine::PlatformFolders::UserData(kApplication);
  if (folder.empty()) {
    fmt::print(stderr, "jetstack: the platform gives no per-user data folder; the preferences will not be saved\n");
    // An empty path is not a failure: the callers pass it on and the command still runs.
    return {};
  }
  return folder / "prefs.json";
}

int RunGame(const Options& options) {
  PlayCommand::Settings settings;
  settings.assets = AssetsFolder(options);
  if (!CheckAssetsFolder(settings.assets)) return 1;
  // Resolved after the assets check, so a bad assets folder is the only complaint printed.
  settings.preferences = PreferenceFile(options);
  settings.quitAfter = options.quitAfter;
  return PlayCommand::Play(settings);
}

int Screenshot(const Options& options) {
  PlayCommand::Settings settings;
  settings.assets = AssetsFolder(options);
  if (!CheckAssetsFolder(settings.assets)) return 1;
  // A picture leaves the player's progress alone unless a preference file is named.
  settings.preferences = options.prefs;
  settings.level = options.level;
  settings.out = options.out;
  // A screen name other than the three compared here, including an empty one, gives the main
  // screen.
  settings.shot = options.screen == "ingame" ? PlayCommand::Shot::InGame
                  : options.screen == "win"  ? PlayCommand::Shot::Win
                  : options.screen == "lose" ? PlayCommand::Shot::Lose
                                             : PlayCommand::Shot::Main;
  settings.seconds = options.seconds;
  settings.width = options.width;
  settings.height = options.height;
  return PlayCommand::Screenshot(settings);
}

int Validate(const Options& options) {
  const fs::path folder = AssetsFolder(options);
  if (!CheckAssetsFolder(folder)) return 1;
  engine::AssetDatabase assets(folder);
  // Single problems go to stderr, while the summaries below go to stdout.
  const auto print = [](const std::string& problem) { fmt::print(stderr, "{}\n", problem); };
  // Both checks run before either result is judged, so one pass reports bad files and failed level
  // builds together.
  const auto result = engine::AssetValidator::ValidateAll(assets, print);
  // Then the level of every kind is built once, as a reset builds it.
  const game::LevelBuildCheck::Result levels = game::LevelBuildCheck::CheckAll(assets, print);
  if (result.problems > 0) {
    fmt::print("jetstack validate: {} problem(s) in {} of {} file(s) under {}\n", result.problems, result.badFiles,
               result.files, folder.string());
  }
  if (levels.problems > 0) {
    fmt::print("jetstack validate: {} problem(s) building the {} level kind(s) under {}\n", levels.problems,
               levels.levels, folder.string());
  }
  // Either kind of problem fails the run: 3 file problems and 0 level problems print only the
  // first summary and return 1.
  if (result.problems > 0 || levels.problems > 0) return 1;
  fmt::print("jetstack validate: {} file(s) under {} are valid; the {} level kind(s) build\n", result.files,
             folder.string(), levels.levels);
  return 0;
}

int Sounds(const Options& options) {
  const fs::path folder = AssetsFolder(options);
  if (!CheckAssetsFolder(folder)) return 1;
  return SoundsCommand::Run(folder, options.out);
}

int Race(const Options& options) {
  RaceCommand::Settings settings;
  settings.assets = AssetsFolder(options);
  if (!CheckAssetsFolder(settings.assets)) return 1;
  // Unlike Screenshot, a race falls back to the same per-user preference file as the game.
  settings.preferences = PreferenceFile(options);
  settings.level = options.level;
  settings.races = options.races;
  settings.autopilot = options.autopilot;
  settings.joystick = options.joystick;
  settings.json = options.json;
  return RaceCommand::Run(settings);
}

}  // namespace

int main(int argc, char** argv) {
  int exitCode = 0;
  const std::optional<Options> options = CommandLine::Parse(argc, argv, exitCode);
  // Parse leaves the exit code to use when it yields no options, so nothing is registered or
  // loaded in that case.
  if (!options) return exitCode;
  try {
    RegisterTypes();
    if (options->command == CommandLine::Command::Validate) return Validate(*options);
    if (options->command == CommandLine::Command::Race) return Race(*options);
    if (options->command == CommandLine::Command::Screenshot) return Screenshot(*options);
    if (options->command == CommandLine::Command::Sounds) return Sounds(*options);
    // Reached by a command that matched none of the tests above, which makes playing the default.
    return RunGame(*options);
  } catch (const std::exception& e) {
    fmt::print(stderr, "jetstack: {}\n", e.what());
    return 1;
  }
}
