/*
 * Turns the command line into one Options value with a CLI11 app. Options are bound by reference
 * to a single local, so the main app and its subcommands fill the same fields, and validators
 * check the raw text during app.parse() and word the usage error. After a successful parse the
 * subcommand seen picks the command. Help, version and usage errors arrive as exceptions and
 * become an exit code with an empty result; on success exitCode is left untouched.
 */
#include "app/CommandLine.h"

#include <fmt/core.h>

#include <CLI/CLI.hpp>
#include <charconv>
#include <system_error>

#include "engine/core/Version.h"

namespace fs = std::filesystem;

// Reads the status through an error code, so a path that cannot be examined gives a text instead
// of an exception. Links are followed, so a link to a folder passes. The not_found test comes
// before the error test because a missing path can set the error code too and would then be
// reported as one that cannot be checked.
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
  // No subcommand is allowed and leaves the command at Play; a second one is a usage error, so at
  // most one applies after parsing.
  app.require_subcommand(0, 1);

  // "--assets: <path>: not a folder" in the usage error.
  const CLI::Validator folder(
      [](std::string& path) {
        const std::string problem = FolderProblem(path);
        return problem.empty() ? problem : path + ": " + problem;
      },
      "");
  // Added to the main app and again to subcommands with the same target, so the folder may be
  // given before or after the subcommand's name.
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
  // "--seconds: -1: not a number of seconds from 0 to 600" in the usage error.
  const auto seconds = [](double highest) {
    return CLI::Validator(
        [highest](std::string& text) {
          double value = 0.0;
          const char* end = text.data() + text.size();
          const auto [stop, error] = std::from_chars(text.data(), end, value);
          // The whole text must be used up: "5s" stops at the s and is refused. "nan" and "inf" do
          // parse, but fail the range comparisons.
          if (error == std::errc() && stop == end && value >= 0.0 && value <= highest) return std::string();
          return fmt::format("{}: not a number of seconds from 0 to {}", text, highest);
        },
        fmt::format("0 to {}", highest));
  };
  app.add_option("--quit-after", options.quitAfter,
                 "Quit after this many seconds of game time, as closing the window does (default: never)")
      ->type_name("S")
      ->check(seconds(86400.0));
  CLI::App* validate = app.add_subcommand("validate", "Check every designer data file under the assets folder");
  addAssets(*validate);
  // "--races: 2.5: not a whole number from 1 to 1000000000" in the usage error.
  const auto wholeNumber = [](long long lowest, long long highest) {
    return CLI::Validator(
        [lowest, highest](std::string& text) {
          // Wider than the 32-bit fields it guards, so a number too large for them is measured
          // against the range here.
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

  CLI::App* screenshot =
      app.add_subcommand("screenshot", "Draw one frame of the game offscreen (no display needed) into a PNG file");
  addAssets(*screenshot);
  addPrefs(*screenshot);
  screenshot->add_option("--out", options.out, "PNG file to write")->type_name("FILE")->required();
  screenshot->add_option("--level", options.level, "Level index to show, from 0 (default: the saved level)")
      ->type_name("N")
      ->check(wholeNumber(0, 2147483646));
  screenshot->add_option("--screen", options.screen, "Screen shown: main, ingame, win or lose (default: main)")
      ->type_name("NAME")
      ->check(CLI::IsMember({"main", "ingame", "win", "lose"}));
  screenshot
      ->add_option("--seconds", options.seconds,
                   "Seconds of race steered by the autopilot before the picture is taken (default: 0)")
      ->type_name("S")
      ->check(seconds(600.0));
  // Only gives add_option a target that lives through app.parse(); the validator below stores the
  // numbers in options.
  std::string size;
  // "--size: 0x10: not WxH with each side from 1 to 8192 pixels" in the usage error.
  screenshot->add_option("--size", size, "Picture size in pixels (default: 540x960)")
      ->type_name("WxH")
      ->check(CLI::Validator(
          [&options](std::string& text) {
            int width = 0, height = 0;
            const char* end = text.data() + text.size();
            const auto [cross, widthError] = std::from_chars(text.data(), end, width);
            // For "1280x720" the first number ends at the x and the second starts after it. Plain
            // "540" runs to the end of the text without an x and is refused.
            bool good = widthError == std::errc() && cross != end && *cross == 'x';
            if (good) {
              const auto [stop, heightError] = std::from_chars(cross + 1, end, height);
              good = heightError == std::errc() && stop == end;
            }
            // Both sides are stored only when both are good, so a refused size changes neither.
            // "0x10" reads as 0 by 10 and fails on the width.
            if (good && width >= 1 && width <= 8192 && height >= 1 && height <= 8192) {
              options.width = width;
              options.height = height;
              return std::string();
            }
            return text + ": not WxH with each side from 1 to 8192 pixels";
          },
          "WxH"));

  CLI::App* sounds = app.add_subcommand("sounds", "Write every sound effect and the music loop as WAV files");
  addAssets(*sounds);
  sounds->add_option("--out", options.out, "Folder to write the WAV files into (made when missing)")
      ->type_name("DIR")
      ->required();

  // The help and version exceptions derive from ParseError, so they must be caught before it;
  // otherwise --help would end as a usage error with status 2. For them app.exit() prints the text
  // and returns 0.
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
    // A subcommand counts as parsed once its name has been met, even if its own options then fail,
    // so the hint names that subcommand's help.
    fmt::print(stderr, "jetstack: {}\nRun '{} --help' for the options.\n", e.what(),
               validate->parsed()     ? "jetstack validate"
               : race->parsed()       ? "jetstack race"
               : screenshot->parsed() ? "jetstack screenshot"
               : sounds->parsed()     ? "jetstack sounds"
                                      : "jetstack");
    exitCode = 2;  // the usual exit status of a usage error
    return std::nullopt;
  }
  if (validate->parsed()) options.command = Command::Validate;
  if (race->parsed()) options.command = Command::Race;
  if (screenshot->parsed()) options.command = Command::Screenshot;
  if (sounds->parsed()) options.command = Command::Sounds;
  return options;
}
