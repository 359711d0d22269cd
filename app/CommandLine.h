#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

// The jetstack command line. The only file that includes CLI11, whose headers take seconds to compile.
class CommandLine {
 public:
  enum class Command { Play, Validate, Race, Screenshot, Sounds };
  struct Options {
    Command command = Command::Play;
    std::string assets;  // --assets: folder of designer data, checked to be one; empty = the default location
    std::string prefs;   // --prefs: preference file; empty = the per-user data folder
    // play only:
    double quitAfter = 0.0;  // --quit-after: s of game time after which the game quits, as closing it does; 0 = never
    // race and screenshot:
    std::int32_t level = -1;  // --level: level index to play, from 0; -1 = the saved level
    // race only:
    int races = 1;           // --races: races to run, >= 1
    bool autopilot = false;  // --autopilot: steer the player's racer
    bool joystick = false;   // --joystick: the joystick input mode instead of drag steering
    bool json = false;       // --json: one JSON object per race instead of the lines and the summary
    // screenshot and sounds:
    std::string out;  // --out: the PNG to write, or the folder of the WAV files (required)
    // screenshot only:
    std::string screen = "main";    // --screen: main, ingame, win or lose
    double seconds = 0.0;           // --seconds: s raced by the autopilot before the picture, >= 0
    int width = 540, height = 960;  // --size WxH: pixels, each 1..8192
  };

  // The options, or none when the run ends here with `exitCode`: 0 after --help or --version (printed to stdout),
  // 2 after a usage error (the problem and a pointer to --help printed to stderr).
  static std::optional<Options> Parse(int argc, char** argv, int& exitCode);

  // Empty when `path` is a folder, else what it is instead: "no such folder", "not a folder".
  static std::string FolderProblem(const std::filesystem::path& path);
};
