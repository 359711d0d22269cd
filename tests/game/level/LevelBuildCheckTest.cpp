/*
 * Checks the tool that builds the level kinds of a game settings and reports what stops one from
 * building. Tests give it a folder of assets through CheckAll, which opens an asset database there
 * and brings back the counts and the reported lines. The shipped assets have to come out without
 * problems. The scratch folders pair a sound level with a faulty entry, so the whole report can be
 * compared with one expected line, including file, level number and cause. Seeds and the shared
 * random generator are checked too, because choosing segments draws from it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/RegisterAnimTypes.h"
#include "engine/core/Random.h"
#include "engine/data/AssetDatabase.h"
#include "engine/data/TypeRegistry.h"
#include "engine/nav/RegisterNavTypes.h"
#include "engine/physics/RegisterPhysicsTypes.h"
#include "engine/render/RegisterRenderTypes.h"
#include "engine/ui/RegisterUiTypes.h"
#include "game/data/RegisterPlayerDataTypes.h"
#include "game/level/LevelBuildCheck.h"
#include "game/level/RegisterLevelTypes.h"
#include "game/race/GameplayManager.h"
#include "game/race/RegisterGameTypes.h"
#include "game/race/RegisterRaceTypes.h"
#include "game/racers/RegisterRacerTypes.h"
#include "game/ui/RegisterUiTypes.h"
#include "tests/engine/data/DataTestTypes.h"
#include "tests/support/ScratchFolder.h"

namespace game {
namespace {

// Finding "Course" means the registry has been filled, so registration runs on the first call and
// is skipped on later ones.
engine::TypeRegistry& Registry() {
  static engine::TypeRegistry registry;
  if (!registry.Find("Course")) {
    RegisterGameTypes(registry);
  }
  return registry;
}

struct CheckRun {
  LevelBuildCheck::Result result;
  std::vector<std::string> lines;
};

CheckRun CheckAll(const std::filesystem::path& folder) {
  engine::AssetDatabase database(folder, Registry());
  CheckRun run;
  // The callback appends to the same object that receives the result, so lines keep the order in
  // which they were reported.
  run.result = LevelBuildCheck::CheckAll(database, [&](const std::string& line) { run.lines.push_back(line); });
  return run;
}

// A second generator with the same seed is kept away from the check. If the check drew from the
// shared one, or seeded it, without putting its state back, the next value of the two would
// differ.
TEST(LevelBuildCheckTest, TheShippedLevelKindsAllBuildAndTheSharedGeneratorIsLeftAsItWas) {
  engine::Random::InitState(7);
  engine::RandomGenerator without(7);
  const CheckRun run = CheckAll(JETSTACK_SOURCE_ASSETS);
  EXPECT_EQ(run.result.problems, 0u) << testing::PrintToString(run.lines);
  EXPECT_GE(run.result.levels, 2u);
  EXPECT_EQ(engine::Random::Value(), without.Value());
}

TEST(LevelBuildCheckTest, TheSeedIsTheLevelPlusTheOffsetWrapping) {
  EXPECT_EQ(GameplayManager::LevelSeed(0), 1073741823);
  EXPECT_EQ(GameplayManager::LevelSeed(5), 1073741828);
  // 2147483647 + 1073741823 is 3221225470, which does not fit in 32 signed bits; less 4294967296
  // it becomes -1073741826.
  EXPECT_EQ(GameplayManager::LevelSeed(2147483647), -1073741826);
}

// Segments for the fixtures: a good one, one without a course, one whose course has no waypoints, one without goal.
constexpr const char* kGood = R"({"type": "Template", "root": {"name": "Good", "children": [
    {"name": "Course", "components": [{"type": "Course"}], "children": [
      {"name": "W0", "position": [0, 1, 10], "components": [{"type": "Waypoint"},
        {"type": "BoxCollider", "isTrigger": true, "size": [2, 3, 2]}]}]},
    {"name": "Goal", "components": [{"type": "Goal"}], "children": [
      {"name": "Line", "components": [{"type": "BoxCollider", "isTrigger": true}]}]}]}})";
// Has a goal with its collider, so the missing course is the one thing to report.
constexpr const char* kNoCourse = R"({"type": "Template", "root": {"name": "NoCourse", "children": [
    {"name": "Goal", "components": [{"type": "Goal"}, {"type": "BoxCollider", "isTrigger": true}]}]}})";
// The course object is there but has no child with a Waypoint.
constexpr const char* kNoWaypoints = R"({"type": "Template", "root": {"name": "NoWaypoints", "children": [
    {"name": "Course", "components": [{"type": "Course"}]},
    {"name": "Goal", "components": [{"type": "Goal"}, {"type": "BoxCollider", "isTrigger": true}]}]}})";
// Complete apart from the goal. Used as segment 1, behind a sound first segment.
constexpr const char* kNoGoal = R"({"type": "Template", "root": {"name": "NoGoal", "children": [
    {"name": "Course", "components": [{"type": "Course"}], "children": [
      {"name": "W0", "components": [{"type": "Waypoint"}, {"type": "BoxCollider", "isTrigger": true}]}]}]}})";

// W0 has a Waypoint but no BoxCollider; the goal has one, so the report can concern just the
// waypoint.
constexpr const char* kBareWaypoint = R"({"type": "Template", "root": {"name": "BareWaypoint", "children": [
    {"name": "Course", "components": [{"type": "Course"}], "children": [
      {"name": "W0", "components": [{"type": "Waypoint"}]}]},
    {"name": "Goal", "components": [{"type": "Goal"}, {"type": "BoxCollider", "isTrigger": true}]}]}})";
// A racer's pose naming a child it lacks: binding fails in the creation step of the copy.
constexpr const char* kBadPose = R"({"type": "Template", "root": {"name": "BadPose", "children": [
    {"name": "Course", "components": [{"type": "Course"}], "children": [
      {"name": "W0", "components": [{"type": "Waypoint"}, {"type": "BoxCollider", "isTrigger": true}]}]},
    {"name": "Goal", "components": [{"type": "Goal"}, {"type": "BoxCollider", "isTrigger": true}]},
    {"name": "Racer", "components": [{"type": "AnimationStateMachine", "graph": {"asset": "graphs/pose.json"}}]}]}})";
// Sets the child Head active, but the Racer object in kBadPose has no children. The two are joined
// by the path graphs/pose.json, under which the test writes this text.
constexpr const char* kPoseGraph = R"({"type": "AnimationGraph", "states": [
    {"name": "Idle", "active": [{"object": "Head", "value": true}]}]})";

struct BrokenLevel {
  const char* label;
  const char* level;     // levels/broken.json, used by the second entry (start level 5) of the game settings
  const char* expected;  // the one line reported
};

class LevelBuildCheckBrokenTest : public testing::TestWithParam<BrokenLevel> {};

// Writes the same segments and the same sound level for each case, so cases differ in
// levels/broken.json alone. A segment file that no level refers to adds no line to the report.
TEST_P(LevelBuildCheckBrokenTest, ReportsTheSettingsFileAndTheLevelNumber) {
  testsupport::ScratchFolder folder;
  folder.Write("segments/good.json", kGood);
  folder.Write("segments/no-course.json", kNoCourse);
  folder.Write("segments/no-waypoints.json", kNoWaypoints);
  folder.Write("segments/no-goal.json", kNoGoal);
  folder.Write("segments/bare-waypoint.json", kBareWaypoint);
  folder.Write("segments/bad-pose.json", kBadPose);
  folder.Write("graphs/pose.json", kPoseGraph);
  folder.Write(
      "levels/fine.json",
      R"({"type": "LevelSettings", "segmentsNumber": 1, "segmentsTemplates": [{"asset": "segments/good.json"}]})");
  folder.Write("levels/broken.json", GetParam().level);
  // Start level 5 gives the number in the expected lines; the entry for level 0 shows that a sound
  // neighbour adds nothing.
  folder.Write("settings/game.json", R"({"type": "GameSettings", "levelsSettings": [
      {"startLevel": 0, "settings": {"asset": "levels/fine.json"}},
      {"startLevel": 5, "settings": {"asset": "levels/broken.json"}}]})");
  const CheckRun run = CheckAll(folder.Path());
  // Compares the whole list, so a second line about the same fault also fails the test.
  EXPECT_EQ(run.lines, std::vector<std::string>{GetParam().expected});
  EXPECT_EQ(run.result.problems, 1u);
  // The broken level counts as checked, unlike an entry without settings, which has nothing to
  // build.
  EXPECT_EQ(run.result.levels, 2u);
}

// In the first case three positions less the one pinned at 2 leave positions 0 and 1, with one
// template to share, hence 2 against 1. In the second the single position has no pool at all. For
// most others the fault sits in one segment, and the pool or pins are otherwise enough, so that
// the choice succeeds and the check gets as far as that segment. The copying case carries the
// component's own error text behind the check's prefix.
INSTANTIATE_TEST_SUITE_P(
    Cases, LevelBuildCheckBrokenTest,
    testing::Values(
        BrokenLevel{"too_few_templates",
                    R"({"type": "LevelSettings", "segmentsNumber": 3, "segmentsTemplates": [
                        {"asset": "segments/good.json"}],
                        "specificSegmentsTemplates": [{"index": 2, "template": {"asset": "segments/good.json"}}]})",
                    "LevelBuildCheck::Check(): levels/broken.json: level 5: too few segment templates: 2 position(s) "
                    "without a pinned template, 1 in segmentsTemplates"},
        BrokenLevel{"no_pool_at_all", R"({"type": "LevelSettings", "segmentsNumber": 1})",
                    "LevelBuildCheck::Check(): levels/broken.json: level 5: too few segment templates: 1 position(s) "
                    "without a pinned template, 0 in segmentsTemplates"},
        BrokenLevel{"duplicate_pinned_index",
                    R"({"type": "LevelSettings", "segmentsNumber": 2, "specificSegmentsTemplates": [
                        {"index": 1, "template": {"asset": "segments/good.json"}},
                        {"index": 1, "template": {"asset": "segments/good.json"}}]})",
                    "LevelBuildCheck::Check(): levels/broken.json: level 5: specificSegmentsTemplates: index 1 is "
                    "pinned more than once"},
        BrokenLevel{"first_segment_without_course",
                    R"({"type": "LevelSettings", "segmentsNumber": 2, "segmentsTemplates": [
                        {"asset": "segments/good.json"}],
                        "specificSegmentsTemplates": [{"index": 0, "template": {"asset": "segments/no-course.json"}}]})",
                    "LevelBuildCheck::Check(): levels/broken.json: level 5: the first segment "
                    "(segments/no-course.json) has no course"},
        BrokenLevel{"course_without_waypoints",
                    R"({"type": "LevelSettings", "segmentsNumber": 1, "segmentsTemplates": [
                        {"asset": "segments/no-waypoints.json"}]})",
                    "LevelBuildCheck::Check(): levels/broken.json: level 5: the course of the first segment "
                    "(segments/no-waypoints.json) has no waypoints"},
        // A later segment needs no course (it is switched off when built), but every segment needs a goal.
        BrokenLevel{"later_segment_without_goal",
                    R"({"type": "LevelSettings", "segmentsNumber": 2, "specificSegmentsTemplates": [
                        {"index": 0, "template": {"asset": "segments/good.json"}},
                        {"index": 1, "template": {"asset": "segments/no-goal.json"}}]})",
                    "LevelBuildCheck::Check(): levels/broken.json: level 5: segment 1 (segments/no-goal.json) has "
                    "no goal"},
        BrokenLevel{"waypoint_without_collider",
                    R"({"type": "LevelSettings", "segmentsNumber": 1, "segmentsTemplates": [
                        {"asset": "segments/bare-waypoint.json"}]})",
                    "LevelBuildCheck::Check(): levels/broken.json: level 5: the first segment "
                    "(segments/bare-waypoint.json): waypoint 'W0' has no collider"},
        BrokenLevel{"error_while_copying",
                    R"({"type": "LevelSettings", "segmentsNumber": 1, "segmentsTemplates": [
                        {"asset": "segments/bad-pose.json"}]})",
                    "LevelBuildCheck::Check(): levels/broken.json: level 5: building the segments: Racer "
                    "(AnimationStateMachine): AnimationStateMachine::Bind(): Racer (AnimationStateMachine): "
                    "graphs/pose.json: states[0].active[0].object: no child 'Head' below Racer"},
        BrokenLevel{"negative_segments_number", R"({"type": "LevelSettings", "segmentsNumber": -1})",
                    "LevelBuildCheck::Check(): levels/broken.json: level 5: segmentsNumber is -1; it cannot be "
                    "negative"}),
    [](const testing::TestParamInfo<BrokenLevel>& info) { return std::string(info.param.label); });

// The message gives both the start level, 3, and the entry's place in the list, 1, since there is
// no settings file to name.
TEST(LevelBuildCheckTest, AnEntryWithoutSettingsIsReportedWithItsStartLevelAndTheOthersStillBuild) {
  testsupport::ScratchFolder folder;
  folder.Write("segments/good.json", kGood);
  folder.Write(
      "levels/fine.json",
      R"({"type": "LevelSettings", "segmentsNumber": 1, "segmentsTemplates": [{"asset": "segments/good.json"}]})");
  folder.Write("settings/game.json", R"({"type": "GameSettings", "levelsSettings": [
      {"startLevel": 0, "settings": {"asset": "levels/fine.json"}}, {"startLevel": 3, "settings": null}]})");
  const CheckRun run = CheckAll(folder.Path());
  EXPECT_EQ(run.lines, std::vector<std::string>{
                           "LevelBuildCheck::Check(): settings/game.json: level 3: levelsSettings[1] has no level "
                           "settings"});
  // One level, for the sound entry; the null one is reported but not counted.
  EXPECT_EQ(run.result.levels, 1u);
}

}  // namespace
}  // namespace game
