#include "app/CommandLine.h"

#include <fmt/core.h>

#include <CLI/CLI.hpp>
#include <charconv>
#include <system_error>

#include "engine/core/Version.h"

namespace fs = std::filesystem;

std::string CommandLine::FolderProblem(const fs::path& path) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (status.type() == fs::file_type::directory) return {};
  if (status.type() == fs::file_type::not_found) return "no such folder";
  if (error) return fmt::format("cannot be checked ({})", error.message());
  return "not a folder";
}

std::optional<CommandLine::Options> CommandLine::Parse(int argc, char** argv, int& exitCode) {
  Options options;
  CLI::App app{"jetstack: a jetpack racing game", "jetstack"};
  app.set_version_flag("--version", std::string("jetstack ") + engine::kVersion);
  app.require_subcommand(0, 1);

  // "--assets: <path>: not a folder" in the usage error.
  const CLI::Validator folder(
      [](std::string& path) {
        const std::string problem = FolderProblem(path);
        return problem.empty() ? problem : path + ": " + problem;
      },
      "");
  const auto addAssets = [&](CLI::App& to) {
    to.add_option("--assets", options.assets, "Folder of game assets (default: the installed or source assets)")
        ->type_name("DIR")
        ->check(folder);
  };
  addAssets(app);
  const auto addPrefs = [&](CLI::App& to) {
    to.add_option("--prefs", options.prefs, "Preference file (default: prefs.json in the per-user data folder)")
        ->type_name("FILE");
  };
  addPrefs(app);
  CLI::App* validate = app.add_subcommand("validate", "Check every designer data file under the assets folder");
  addAssets(*validate);
  // "--races: 2.5: not a whole number from 1 to 1000000000" in the usage error.
  const auto wholeNumber = [](long long lowest, long long highest) {
    return CLI::Validator(
        [lowest, highest](std::string& text) {
          long long value = 0;
          const char* end = text.data() + text.size();
          const auto [stop, error] = std::from_chars(text.data(), end, value);
          if (error == std::errc() && stop == end && value >= lowest && value <= highest) return std::string();
          return fmt::format("{}: not a whole number from {} to {}", text, lowest, highest);
        },
        fmt::format("{} to {}", lowest, highest));
  };
  CLI::App* race = app.add_subcommand("race", "Run whole races headless on the game scene and print their results");
  addAssets(*race);
  addPrefs(*race);
  // forceLevel is the index + 1, an int32: the last index is one below its largest value.
  race->add_option("--level", options.level, "Level index to play, from 0 (default: the saved level)")
      ->type_name("N")
      ->check(wholeNumber(0, 2147483646));
  race->add_option("--races", options.races, "Races to run (default: 1)")
      ->type_name("K")
      ->check(wholeNumber(1, 1000000000));
  race->add_flag("--autopilot", options.autopilot, "Steer the player's racer (without it the player gives no input)");
  race->add_flag("--joystick", options.joystick,
                 "Steer with the on-screen joystick instead of dragging (with --autopilot: the autopilot holds it)");
  race->add_flag("--json", options.json, "Print one JSON object per race instead of lines and a summary");

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    exitCode = app.exit(e);
    return std::nullopt;
  } catch (const CLI::CallForAllHelp& e) {
    exitCode = app.exit(e);
    return std::nullopt;
  } catch (const CLI::CallForVersion& e) {
    exitCode = app.exit(e);
    return std::nullopt;
  } catch (const CLI::ParseError& e) {
    fmt::print(stderr, "jetstack: {}\nRun '{} --help' for the options.\n", e.what(),
               validate->parsed() ? "jetstack validate"
               : race->parsed()   ? "jetstack race"
                                  : "jetstack");
    exitCode = 2;  // the usual exit status of a usage error
    return std::nullopt;
  }
  if (validate->parsed()) options.command = Command::Validate;
  if (race->parsed()) options.command = Command::Race;
  return options;
}
