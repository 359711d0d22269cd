#pragma once

#include <cstdint>
#include <string_view>

#include "engine/core/Engine.h"

namespace engine {
class AssetDatabase;
class PreferenceStore;
}  // namespace engine

namespace game {

class GameplayManager;

// The game scene in an engine of its own with no window, ready for whole races (RaceRunner): the shared random
// generator seeded with 0 (the state a fresh process starts in, so that runs in one process repeat each other),
// `preferences` given to Persistence and attached to the engine (saved at the end of every frame that changed it),
// the helper host's hook registered, kScenePath loaded from `assets` and its first frame run, so the level is built
// and the main screen shown. With `useJoystick` the input handler is put in joystick mode before that first frame,
// so the gameplay manager takes that mode as the scene's. With `level` >= 0 the gameplay manager's forceLevel is level
// + 1 before that first reset: every reset plays that level index, and wins still advance and save the player's level.
//
// The types the scene names must be registered in the database's registry. Errors: AssetError for a scene that does
// not load; InvalidOperationError when it holds no gameplay manager, application manager or screen manager.
// `assets` and `preferences` outlive this object. Main thread only; one at a time (Persistence has one store).
class HeadlessGame {
 public:
  static constexpr std::string_view kScenePath = "scenes/game.json";

  HeadlessGame(engine::AssetDatabase& assets, engine::PreferenceStore& preferences, std::int32_t level = -1,
               engine::EngineSettings settings = {}, bool useJoystick = false);
  // Persistence lets go of the store; the engine goes with every object.
  ~HeadlessGame();
  HeadlessGame(const HeadlessGame&) = delete;
  HeadlessGame& operator=(const HeadlessGame&) = delete;

  engine::Engine& Engine() { return engine; }
  GameplayManager& Gameplay() const;

 private:
  engine::Engine engine;
};

}  // namespace game
