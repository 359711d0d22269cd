#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace engine {
class AssetDatabase;
class Engine;
}  // namespace engine

namespace game {

class GameSettings;

// Builds the level of every kind a game settings asset lists once, as GameplayManager::ResetGame builds it, and
// tells each reason a level cannot be built, naming the file and the level:
// "LevelBuildCheck::Check(): levels/open-course.json: level 5: the first segment (segments/a.json) has no course".
//
// For each entry of levelsSettings, in stored order, the level is the entry's startLevel: the shared random
// generator is seeded as ResetGame seeds it (GameplayManager::LevelSeed), the segments come from
// LevelSettings::ChooseSegmentsTemplates, and they are copied at the top of `engine` in one build scope, the first
// switched on and the rest off, then destroyed. The generator's state is put back afterwards.
//
// Problems told: an entry without settings; a negative segmentsNumber, a pinned position given twice, fewer
// templates in segmentsTemplates than positions without a pinned one, a position left without a template; errors
// raised while the copies are made; a first segment without a course among its switched-on objects, or a course
// without waypoints, or a waypoint without a collider on its own object; a segment without a goal.
// Main thread only; the engine must not be running a frame.
class LevelBuildCheck {
 public:
  using Report = std::function<void(const std::string& problem)>;
  struct Result {
    std::size_t levels = 0;    // levels tried (entries with settings)
    std::size_t problems = 0;  // lines reported
  };

  // `label` names the game settings in the messages (its path in the assets folder).
  static Result Check(GameSettings& settings, const std::string& label, engine::Engine& engine, const Report& report);

  // Every game settings asset of the folder that loads, each checked in a headless engine of its own making.
  // Files that fail to load are left out: validating them tells why.
  static Result CheckAll(engine::AssetDatabase& assets, const Report& report);
};

}  // namespace game
