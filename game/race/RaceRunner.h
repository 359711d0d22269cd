#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/core/Ref.h"
#include "game/race/Autopilot.h"

namespace engine {
class Engine;
}

namespace game {

class BotCharacter;
class Fuel;
class GameplayManager;
class Jetpack;

// How a race ended for the player.
enum class RaceOutcome { Won, Lost, Timeout };
// "won", "lost", "timeout".
const char* RaceOutcomeName(RaceOutcome outcome);

struct RaceResult {
  int race = 0;            // 1 for the runner's first race
  std::int32_t level = 0;  // level index played, from 0
  RaceOutcome outcome = RaceOutcome::Lost;
  double seconds = 0.0;         // game time from the start to the end of the race (or the time limit)
  int fuelPicked = 0;           // pickups the player's racer took
  int botsFinished = 0;         // computer racers of the segment that reached the goal
  std::uint64_t stateHash = 0;  // RaceRunner::StateHash() at the end of the race
};

// Runs whole races on a loaded game scene, frame by frame at the physics step, as a player would: it taps the
// main screen's start button at its screen position through the EventSystem, lets the race run (steered by the
// Autopilot, or with no input at all), and once the race is over taps the win or lose screen's continue button the
// same way. A race still running after timeLimit seconds is
// a timeout: the runner then asks the gameplay manager for the reset a continue button would make (the progress is
// left as it was, as after a loss).
//
// The scene must be ready for a race: its gameplay manager, application manager and screen manager registered,
// the main screen shown (the first frame, or the runner's previous race, has run). Main thread only; the frames of
// a race allocate nothing of the runner's own.
class RaceRunner {
 public:
  struct Settings {
    bool autopilot = false;    // steer the player's racer; without it the player gives no input
    double timeLimit = 180.0;  // s of game time, > 0; a race still running then is a timeout
    Autopilot::Settings steering;
  };

  explicit RaceRunner(engine::Engine& engine) : RaceRunner(engine, Settings{}) {}
  // InvalidOperationError when the time limit is not > 0.
  RaceRunner(engine::Engine& engine, Settings settings);

  // One whole race, then the continue button and one frame so that the next race's level is in place. Errors
  // (InvalidOperationError, naming the culprit) when the scene lacks a manager or shows another screen than the
  // main screen, when a button to tap is not set or something else lies over it, or when the start button starts
  // no race.
  RaceResult RunRace();

  // The hash of the race's state as it stands (RaceStateHash): for the player's racer and then every other racer in
  // the current segment, depth-first, its body's position and velocity, its tank (seconds of fuel) and its number of
  // cans; the player's pickups taken this race; for every pickup in the segment, switched off or not, depth-first,
  // whether it is taken; and the four words of the shared random generator's state.
  std::uint64_t StateHash() const;

  int RacesRun() const { return races; }

 private:
  // Counts the player's new cans: a pickup joins the top of the stack and stays there for a second of flight at
  // least, so looking after every frame sees each one.
  void CountPickups();
  int CountFinishedBots() const;

  engine::Engine& engine;
  Settings settings;
  std::optional<Autopilot> autopilot;
  int races = 0;
  int fuelPicked = 0;
  engine::Ref<Jetpack> playerJetpack;
  std::vector<engine::Ref<Fuel>> cansSeen;      // the player's cans seen this race
  std::vector<engine::Ref<BotCharacter>> bots;  // the segment's computer racers started this race
  std::vector<BotCharacter*> found;             // scratch for gathering them
};

}  // namespace game
