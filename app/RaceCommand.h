#pragma once

#include <cstdint>
#include <filesystem>

// `jetstack race`: whole races headless on the game scene (game::HeadlessGame, game::RaceRunner), with the progress
// saved to and loaded from the preference file as a game run does. Prints one line per race and a summary, or with
// `json` one JSON object per race and nothing else on standard output:
//
//   {"race":1,"level":0,"result":"won","seconds":18.14,"fuelPicked":7,"botsFinished":1,"stateHash":"bc4a17b4013e3847"}
//
// With more than one race and standard error on a terminal, a progress line there (races done, wins, races per
// second) is rewritten in place and cleared at the end.
class RaceCommand {
 public:
  struct Settings {
    std::filesystem::path assets;       // the assets folder, checked to be one
    std::filesystem::path preferences;  // the preference file; empty: nothing is saved
    std::int32_t level = -1;            // level index to play (forceLevel = level + 1); -1: the saved level
    int races = 1;
    bool autopilot = false;
    bool joystick = false;  // the joystick input mode (InputHandler::SetUseJoystick before the first frame)
    bool json = false;
  };

  // The exit status: 0 once every race has run. Errors (a scene that does not load, one without its managers)
  // propagate with their messages.
  static int Run(const Settings& settings);
};
