/*
 * Runs a number of races one after another on a single headless game and reports them. Each pass
 * of the loop counts the bots, runs the race, adds to the totals and prints the result to standard
 * output, while the progress line goes to standard error and is erased before each result. The
 * totals and the saved level follow in text mode, and the preferences are saved last in both
 * modes.
 */
#include "app/RaceCommand.h"

#include <fmt/core.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "engine/data/AssetDatabase.h"
#include "engine/data/PreferenceStore.h"
#include "game/data/Persistence.h"
#include "game/race/GameplayManager.h"
#include "game/race/HeadlessGame.h"
#include "game/race/RaceRunner.h"
#include "game/race/RaceStateHash.h"
#include "game/racers/BotCharacter.h"

namespace {

using Clock = std::chrono::steady_clock;

// The progress line on standard error, rewritten at most ten times a second.
class Progress {
 public:
  Progress(bool shown, int total) : shown(shown), total(total), start(Clock::now()) {}

  void Update(int done, int wins, bool force = false) {
    if (!shown) return;
    const Clock::time_point now = Clock::now();
    // Skips a redraw that comes too soon: with races of 20 ms, calls 20 to 80 ms after a drawing
    // return here and the one at 100 ms draws. `force` gets past this limit, but not past `shown`.
    if (!force && now - lastDrawn < std::chrono::milliseconds(100)) return;
    lastDrawn = now;
    const double seconds = std::chrono::duration<double>(now - start).count();
    // The carriage return and the erase sequence wipe the old text, so a shorter line leaves no
    // remains. With 30 races done in 4 s the rate reads 7.5.
    fmt::print(stderr, "\r\x1b[K{}/{} races, {} won, {:.1f} races/s", done, total, wins,
               seconds > 0.0 ? done / seconds : 0.0);
    std::fflush(stderr);
    drawn = true;
  }
  // Erases the line, before other output and at the end.
  void Clear() {
    // Without a drawn line nothing is sent, which keeps escape sequences out of redirected error
    // output.
    if (!drawn) return;
    fmt::print(stderr, "\r\x1b[K");
    std::fflush(stderr);
    drawn = false;
  }

 private:
  bool shown;
  int total;
  Clock::time_point start;
  Clock::time_point lastDrawn{};
  bool drawn = false;
};

// The ordered JSON type keeps the keys in the order they are added here, where the plain one would
// sort them; dump() without an indent keeps the object on one line.
std::string JsonLine(const game::RaceResult& result) {
  nlohmann::ordered_json line;
  line["race"] = result.race;
  line["level"] = result.level;
  line["result"] = game::RaceOutcomeName(result.outcome);
  line["seconds"] = result.seconds;
  line["fuelPicked"] = result.fuelPicked;
  line["botsFinished"] = result.botsFinished;
  line["stateHash"] = game::RaceStateHash::Hex(result.stateHash);
  return line.dump();
}

std::string TextLine(const game::RaceResult& result, int bots) {
  const char* how = result.outcome == game::RaceOutcome::Won    ? "won in"
                    : result.outcome == game::RaceOutcome::Lost ? "lost after"
                                                                : "timed out (a loss) after";
  return fmt::format("race {}: level {}: {} {:.2f} s, {} fuel picked, {} of {} bots finished, state {}", result.race,
                     result.level, how, result.seconds, result.fuelPicked, result.botsFinished, bots,
                     game::RaceStateHash::Hex(result.stateHash));
}

// The computer racers a race starts with: those in the current segment, switched on.
int BotsInSegment(const game::GameplayManager& manager) {
  const engine::SceneObject* segment = manager.CurrentLevelSegmentObject().Get();
  if (segment == nullptr) return 0;
  std::vector<game::BotCharacter*> bots;
  segment->GetComponentsInChildren<game::BotCharacter>(bots);
  return static_cast<int>(bots.size());
}

// The level index the saved record holds, as the next run without --level starts there; -1 when none is saved.
int SavedLevel(const engine::PreferenceStore& preferences) {
  // With exceptions turned off, empty or malformed text gives a discarded value, which is not an
  // object and so ends as -1 below.
  const nlohmann::json saved =
      nlohmann::json::parse(preferences.GetString(game::Persistence::PreferenceKey), nullptr, false);
  // The key must be known to exist before it is read, since operator[] on a const object does not
  // allow a missing one. A value such as 2.0 is not an integer and also gives -1.
  if (!saved.is_object() || !saved.contains("currentLevel") || !saved["currentLevel"].is_number_integer()) return -1;
  return saved["currentLevel"].get<int>();
}

}  // namespace

int RaceCommand::Run(const Settings& settings) {
  engine::AssetDatabase assets(settings.assets);
  engine::PreferenceStore preferences(settings.preferences);
  game::HeadlessGame game(assets, preferences, settings.level, {}, settings.joystick);
  game::RaceRunner::Settings runnerSettings;
  runnerSettings.autopilot = settings.autopilot;
  game::RaceRunner runner(game.Engine(), runnerSettings);

  Progress progress(settings.races > 1 && isatty(STDERR_FILENO) == 1, settings.races);
  int won = 0, lost = 0, timeouts = 0;
  double raceSeconds = 0.0;
  const Clock::time_point start = Clock::now();
  for (int race = 0; race < settings.races; ++race) {
    // Counted before the race runs, so the number is that of the start, whatever the race does to
    // the current segment.
    const int bots = BotsInSegment(game.Gameplay());
    const game::RaceResult result = runner.RunRace();
    won += result.outcome == game::RaceOutcome::Won;
    lost += result.outcome == game::RaceOutcome::Lost;
    timeouts += result.outcome == game::RaceOutcome::Timeout;
    raceSeconds += result.seconds;
    // Both streams may share one terminal: the progress line has to go first, or the result would
    // be printed onto its end. The flush below puts the result out before progress is drawn again.
    progress.Clear();
    fmt::print("{}\n", settings.json ? JsonLine(result) : TextLine(result, bots));
    std::fflush(stdout);
    progress.Update(race + 1, won, race + 1 == settings.races);
  }
  progress.Clear();
  if (!settings.json) {
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    const int saved = SavedLevel(preferences);
    fmt::print("{} race(s): {} won, {} lost, {} timed out; {:.1f} s of racing in {:.2f} s; {}\n", settings.races, won,
               lost, timeouts, raceSeconds, wall,
               saved >= 0 ? fmt::format("saved level {}", saved) : std::string("no level saved"));
  }
  preferences.Save();
  return 0;
}
