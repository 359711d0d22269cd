/*
 * Dry-builds levels and reports what stops them. CheckAll walks the asset files and hands each
 * game settings object to Check, which makes one LevelBuild per entry that has settings. Its Run
 * checks the numbers, draws the templates with the level's seed, then has Build copy, inspect and
 * destroy the segments. A failure before the copying ends that level, since the later stages need
 * a complete list of templates. Problems go to the caller's report function, and each adds one to
 * a counter shared through a reference.
 */
#include "game/level/LevelBuildCheck.h"

#include <fmt/format.h>

#include <exception>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Errors.h"
#include "engine/core/Random.h"
#include "engine/core/RandomStateScope.h"
#include "engine/data/AssetDatabase.h"
#include "engine/data/Instantiate.h"
#include "engine/data/Template.h"
#include "engine/physics/Collider.h"
#include "game/level/AssetLabel.h"
#include "game/level/Course.h"
#include "game/level/GameSettings.h"
#include "game/level/Goal.h"
#include "game/level/LevelSettings.h"
#include "game/level/Waypoint.h"
#include "game/race/GameplayManager.h"

namespace game {

namespace {

// Falls back to the root object's name for a template that has no asset path. The reference must
// not be null; Run has ruled that out before Build calls this.
std::string TemplateLabel(const engine::Ref<engine::Template>& templ) {
  if (templ->AssetPath().empty()) return templ->Root().name;
  return templ->AssetPath();
}

// The course the gameplay manager would find: on the segment or below it, depth-first, active objects only.
Course* FindCourse(const engine::SceneObject& object) {
  if (Course* course = object.GetComponent<Course>()) return course;
  for (const engine::Transform* child : object.GetTransform().Children()) {
    const engine::SceneObject& below = child->GetSceneObject();
    // An inactive child hides its whole subtree, including objects in it that are themselves
    // switched on. The object the search starts from is not tested.
    if (!below.ActiveSelf()) continue;
    if (Course* course = FindCourse(below)) return course;
  }
  return nullptr;
}

// Collects what the copies' lifecycle steps raise while it lives; the previous handler comes back after.
class ErrorCollector {
 public:
  // The handler captures `this`, so the collector must stay at one address while it is installed;
  // that is why copying is deleted.
  ErrorCollector()
      : previous(engine::SetUnhandledErrorHandler([this](std::string_view owner, const std::exception_ptr& error) {
          errors.push_back(fmt::format("{}: {}", owner, engine::DescribeError(error)));
        })) {}
  ~ErrorCollector() { engine::SetUnhandledErrorHandler(previous); }
  ErrorCollector(const ErrorCollector&) = delete;
  ErrorCollector& operator=(const ErrorCollector&) = delete;

  std::vector<std::string> errors;

 private:
  // Declared after `errors` on purpose: members are initialised in declaration order, so the list
  // exists before the handler that appends to it is installed.
  engine::UnhandledErrorHandler previous;
};

// What keeps ChooseSegmentsTemplates from choosing, or an empty string.
std::string ChoiceProblem(const LevelSettings& level) {
  if (level.segmentsNumber < 0) return fmt::format("segmentsNumber is {}; it cannot be negative", level.segmentsNumber);
  std::set<std::int32_t> pinned;
  for (const LevelSettings::SpecificSegmentTemplate& specific : level.specificSegmentsTemplates) {
    if (!pinned.insert(specific.index).second) {
      return fmt::format("specificSegmentsTemplates: index {} is pinned more than once", specific.index);
    }
  }
  std::size_t drawn = 0;
  // Counts the positions that a draw must fill. With segmentsNumber 3 and pins at 0 and 5,
  // positions 1 and 2 count and the pin at 5 changes nothing, so `drawn` is 2 and the pool needs
  // two entries.
  for (std::int32_t i = 0; i < level.segmentsNumber; ++i) drawn += pinned.count(i) == 0 ? 1 : 0;
  if (drawn > level.segmentsTemplates.size()) {
    return fmt::format("too few segment templates: {} position(s) without a pinned template, {} in segmentsTemplates",
                       drawn, level.segmentsTemplates.size());
  }
  return {};
}

// The trial of one level. It holds references to the engine, the report function and the problem
// counter, so it must not outlive them; Check uses it as a temporary within one statement.
class LevelBuild {
 public:
  LevelBuild(std::string label, std::int32_t level, engine::Engine& engine, const LevelBuildCheck::Report& report,
             std::size_t& problems)
      : label(std::move(label)), level(level), engine(engine), report(report), problems(problems) {}

  void Run(const LevelSettings& settings) {
    if (std::string problem = ChoiceProblem(settings); !problem.empty()) return Tell(problem);
    std::vector<engine::Ref<engine::Template>> templates;
    {
      // Declared before the seeding so that it keeps the state from before it. It ends with this
      // block, also on the early return, so later draws elsewhere do not depend on the check.
      const engine::RandomStateScope keeper;
      engine::Random::InitState(GameplayManager::LevelSeed(level));
      try {
        templates = settings.ChooseSegmentsTemplates();
      } catch (const std::exception& e) {
        return Tell(e.what());
      }
    }
    // The choice hands on null references from a pin or a pool entry as they are, so each position
    // is tested before Build dereferences it.
    for (std::size_t i = 0; i < templates.size(); ++i) {
      if (templates[i] == nullptr) return Tell(fmt::format("position {} has no segment template", i));
    }
    Build(templates);
  }

 private:
  void Tell(const std::string& problem) {
    report(fmt::format("LevelBuildCheck::Check(): {}: level {}: {}", label, level, problem));
    ++problems;
  }

  void Build(const std::vector<engine::Ref<engine::Template>>& templates) {
    // Lives outside the block below so that copies made before a failure can still be inspected
    // and destroyed.
    std::vector<engine::Ref<engine::SceneObject>> copies;
    copies.reserve(templates.size());
    {
      // Constructed before the build scope and therefore still in place when the scope closes, so
      // errors raised at that moment are collected too. The list is read only after the try block,
      // when the scope has ended.
      ErrorCollector collector;
      try {
        // One scope for the whole level, as the gameplay manager builds it.
        engine::Engine::BuildScope scope(engine);
        for (std::size_t i = 0; i < templates.size(); ++i) {
          engine::SceneObject& copy = engine::Instantiate(templates[i]);
          copy.SetActive(i == 0);
          copies.emplace_back(copy);
        }
      } catch (const std::exception& e) {
        collector.errors.push_back(e.what());
      }
      for (const std::string& error : collector.errors) Tell("building the segments: " + error);
    }
    // After a failure `copies` can be shorter than `templates`, but copies are appended in
    // template order, so index i still names the right template.
    for (std::size_t i = 0; i < copies.size(); ++i) {
      if (copies[i] == nullptr) continue;
      const engine::SceneObject& segment = *copies[i];
      if (i == 0) CheckCourse(segment, TemplateLabel(templates[i]));
      if (segment.GetComponentInChildren<Goal>(true) == nullptr) {
        Tell(fmt::format("segment {} ({}) has no goal", i, TemplateLabel(templates[i])));
      }
    }
    // Comes last because the checks above read the copies; the next level then starts without
    // them.
    for (const engine::Ref<engine::SceneObject>& copy : copies) {
      if (copy != nullptr) engine.DestroyImmediate(*copy);
    }
  }

  void CheckCourse(const engine::SceneObject& segment, const std::string& name) {
    const Course* course = FindCourse(segment);
    if (course == nullptr) return Tell(fmt::format("the first segment ({}) has no course", name));
    if (course->Waypoints().empty()) {
      return Tell(fmt::format("the course of the first segment ({}) has no waypoints", name));
    }
    // A missing course or an empty one ends the check, as nothing is left to look at. A missing
    // collider does not, so each such waypoint gets its own line.
    for (const engine::Ref<Waypoint>& waypoint : course->Waypoints()) {
      if (waypoint->GetSceneObject().GetComponent<engine::Collider>() == nullptr) {
        Tell(fmt::format("the first segment ({}): waypoint '{}' has no collider", name,
                         waypoint->GetSceneObject().Name()));
      }
    }
  }

  std::string label;
  std::int32_t level;
  engine::Engine& engine;
  const LevelBuildCheck::Report& report;
  std::size_t& problems;
};

}  // namespace

LevelBuildCheck::Result LevelBuildCheck::Check(GameSettings& settings, const std::string& label, engine::Engine& engine,
                                               const Report& report) {
  Result result;
  // Without this test an empty list would pass with no problems, since the loop below would have
  // nothing to try.
  if (settings.LevelsSettings().empty()) {
    report(fmt::format("LevelBuildCheck::Check(): {}: levelsSettings is empty: no level can be built", label));
    ++result.problems;
    return result;
  }
  // A copy: the entries stay in the order the designer stored them, whatever a lookup sorts.
  const std::vector<GameSettings::LevelSettingsParameters> entries = settings.LevelsSettings();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const GameSettings::LevelSettingsParameters& entry = entries[i];
    if (entry.settings == nullptr) {
      report(fmt::format("LevelBuildCheck::Check(): {}: level {}: levelsSettings[{}] has no level settings", label,
                         entry.startLevel, i));
      ++result.problems;
      continue;
    }
    ++result.levels;
    // The label comes from the entry's own settings, not from the `label` parameter, so these
    // messages point at the level settings. Run adds directly to result.problems.
    LevelBuild(AssetLabel(*entry.settings), entry.startLevel, engine, report, result.problems).Run(*entry.settings);
  }
  return result;
}

LevelBuildCheck::Result LevelBuildCheck::CheckAll(engine::AssetDatabase& assets, const Report& report) {
  Result total;
  // Made when the first game settings asset turns up and reused for the following ones, so a
  // folder without such an asset never starts an engine.
  std::optional<engine::Engine> engine;
  for (const std::string& path : assets.ListFiles()) {
    GameSettings* settings = nullptr;
    try {
      // Assets of other classes give a null pointer here and are passed over without a message.
      settings = dynamic_cast<GameSettings*>(&assets.LoadObject(path));
    } catch (const std::exception&) {
      continue;  // validating the file tells why it does not load
    }
    if (settings == nullptr) continue;
    if (!engine) engine.emplace();
    const Result result = Check(*settings, path, *engine, report);
    total.levels += result.levels;
    total.problems += result.problems;
  }
  return total;
}

}  // namespace game
