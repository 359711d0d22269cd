/*
 * Runs the built jetstack executable as a child process and checks its exit code and printed text.
 * Tables of cases drive the usage errors and the race command, while the help texts and the saved
 * level have tests of their own. Usage errors are compared as whole outputs, help by the pieces it
 * must contain, and race lines by how they start or by their JSON members. Tests that need files
 * make their own scratch folder, and race runs put their preferences there, so no run depends on
 * an earlier test's saved level.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "tests/app/RunJetstack.h"

namespace apptest {
namespace {

namespace fs = std::filesystem;

struct UsageCase {
  const char* label;
  std::vector<std::string> arguments;  // "@missing" and "@file" stand for a missing path and a regular file
  const char* problem;                 // the first line of the output
  const char* help;                    // the command whose --help it points to
};

class CommandLineUsageTest : public testing::TestWithParam<UsageCase> {};

// A usage error exits with 2, saying what is wrong and where to look, and runs nothing.
TEST_P(CommandLineUsageTest, ExitsWithTwoNamingTheProblemAndHelp) {
  Scratch scratch;
  const fs::path file = scratch.Path() / "assets.json";
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // child process starts. The path "missing" used below is never created.
  std::ofstream(file) << "{}";
  std::vector<std::string> arguments = GetParam().arguments;
  std::string problem = GetParam().problem;
  for (std::string& argument : arguments) {
    // A copy, since argument is overwritten next and the old text is still needed to find its
    // place in problem.
    const std::string stand = argument;
    if (stand == "@missing") argument = (scratch.Path() / "missing").string();
    if (stand == "@file") argument = file.string();
    if (stand != argument) problem.replace(problem.find(stand), stand.size(), argument);
  }
  const RunResult run = RunJetstack(arguments);
  EXPECT_EQ(run.exitCode, 2) << run.output;
  // The whole of stdout and stderr must be these two lines, so any further output fails the case.
  // With help "jetstack validate" the second line reads "Run 'jetstack validate --help' for the
  // options."
  EXPECT_EQ(run.output, "jetstack: " + problem + "\nRun '" + GetParam().help + " --help' for the options.\n");
}

// The screenshot cases about another option also pass --out, which is required, so the problem
// reported is the one meant. Several numbers lie just past a limit: 0 races where 1 is the least,
// level 2147483647 where 2147483646 is the most, -1 seconds where 0 is the least. The label
// becomes part of the test's name, so it must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineUsageTest,
    testing::Values(
        UsageCase{"unknown_option", {"--bogus"}, "The following argument was not expected: --bogus", "jetstack"},
        UsageCase{"unknown_subcommand_option",
                  {"validate", "--bogus"},
                  "The following argument was not expected: --bogus",
                  "jetstack validate"},
        UsageCase{"option_without_value", {"--prefs"}, "--prefs: 1 required FILE missing", "jetstack"},
        UsageCase{"missing_assets", {"--assets", "@missing"}, "--assets: @missing: no such folder", "jetstack"},
        UsageCase{"assets_that_are_a_file", {"--assets", "@file"}, "--assets: @file: not a folder", "jetstack"},
        UsageCase{"validate_assets_that_are_a_file",
                  {"validate", "--assets", "@file"},
                  "--assets: @file: not a folder",
                  "jetstack validate"},
        UsageCase{"screenshot_without_out", {"screenshot"}, "--out is required", "jetstack screenshot"},
        UsageCase{"sounds_without_out", {"sounds"}, "--out is required", "jetstack sounds"},
        UsageCase{"screenshot_unknown_screen",
                  {"screenshot", "--out", "a.png", "--screen", "menu"},
                  "--screen: menu not in {main,ingame,win,lose}",
                  "jetstack screenshot"},
        UsageCase{"screenshot_negative_seconds",
                  {"screenshot", "--out", "a.png", "--seconds", "-1"},
                  "--seconds: -1: not a number of seconds from 0 to 600",
                  "jetstack screenshot"},
        UsageCase{"screenshot_seconds_not_a_number",
                  {"screenshot", "--out", "a.png", "--seconds", "2s"},
                  "--seconds: 2s: not a number of seconds from 0 to 600",
                  "jetstack screenshot"},
        UsageCase{"screenshot_size_without_height",
                  {"screenshot", "--out", "a.png", "--size", "540"},
                  "--size: 540: not WxH with each side from 1 to 8192 pixels",
                  "jetstack screenshot"},
        UsageCase{"screenshot_size_of_nothing",
                  {"screenshot", "--out", "a.png", "--size", "0x960"},
                  "--size: 0x960: not WxH with each side from 1 to 8192 pixels",
                  "jetstack screenshot"},
        UsageCase{"screenshot_size_past_the_largest",
                  {"screenshot", "--out", "a.png", "--size", "540x9000"},
                  "--size: 540x9000: not WxH with each side from 1 to 8192 pixels",
                  "jetstack screenshot"},
        UsageCase{"screenshot_assets_that_are_a_file",
                  {"screenshot", "--out", "a.png", "--assets", "@file"},
                  "--assets: @file: not a folder",
                  "jetstack screenshot"},
        UsageCase{"negative_quit_after",
                  {"--quit-after", "-1"},
                  "--quit-after: -1: not a number of seconds from 0 to 86400",
                  "jetstack"},
        UsageCase{"race_unknown_option",
                  {"race", "--bogus"},
                  "The following argument was not expected: --bogus",
                  "jetstack race"},
        UsageCase{"race_no_races",
                  {"race", "--races", "0"},
                  "--races: 0: not a whole number from 1 to 1000000000",
                  "jetstack race"},
        UsageCase{"race_races_without_value",
                  {"race", "--races"},
                  "--races: 1 required K:1 to 1000000000 missing",
                  "jetstack race"},
        UsageCase{"race_negative_level",
                  {"race", "--level", "-1"},
                  "--level: -1: not a whole number from 0 to 2147483646",
                  "jetstack race"},
        UsageCase{"race_level_past_the_forced_range",
                  {"race", "--level", "2147483647"},
                  "--level: 2147483647: not a whole number from 0 to 2147483646",
                  "jetstack race"},
        UsageCase{"race_fractional_races",
                  {"race", "--races", "2.5"},
                  "--races: 2.5: not a whole number from 1 to 1000000000",
                  "jetstack race"},
        UsageCase{"race_level_not_a_number",
                  {"race", "--level", "x"},
                  "--level: x: not a whole number from 0 to 2147483646",
                  "jetstack race"},
        UsageCase{"race_assets_that_are_a_file",
                  {"race", "--assets", "@file"},
                  "--assets: @file: not a folder",
                  "jetstack race"}),
    [](const testing::TestParamInfo<UsageCase>& info) { return std::string(info.param.label); });

// Looks for each option together with its value name, so changing "--assets DIR" to another
// placeholder fails as well. The order and layout of the options are left open.
TEST(CommandLineTest, EachCommandsHelpListsItsOwnOptions) {
  const RunResult game = RunJetstack({"--help"});
  EXPECT_EQ(game.exitCode, 0);
  // The last entry is a subcommand, which the top-level help has to list next to the options.
  for (const char* line : {"--assets DIR", "--prefs FILE", "--version", "validate"}) {
    EXPECT_NE(game.output.find(line), std::string::npos) << line << " in\n" << game.output;
  }
  const RunResult validate = RunJetstack({"validate", "--help"});
  EXPECT_EQ(validate.exitCode, 0);
  // The usage line tells the subcommand's own help from the top-level one, which would also
  // contain "--assets DIR".
  EXPECT_NE(validate.output.find("Usage: jetstack validate [OPTIONS]"), std::string::npos) << validate.output;
  EXPECT_NE(validate.output.find("--assets DIR"), std::string::npos) << validate.output;
  // Here npos is the wanted result: the option must be absent.
  EXPECT_EQ(validate.output.find("--prefs"), std::string::npos) << "the game's own option\n" << validate.output;
  const RunResult race = RunJetstack({"race", "--help"});
  EXPECT_EQ(race.exitCode, 0);
  for (const char* line : {"Usage: jetstack race [OPTIONS]", "--assets DIR", "--prefs FILE", "--level N", "--races K",
                           "--autopilot", "--json"}) {
    EXPECT_NE(race.output.find(line), std::string::npos) << line << " in\n" << race.output;
  }
  const RunResult screenshot = RunJetstack({"screenshot", "--help"});
  EXPECT_EQ(screenshot.exitCode, 0);
  for (const char* line : {"Usage: jetstack screenshot [OPTIONS]", "--out FILE", "--screen NAME", "--seconds S",
                           "--size WxH", "--level N", "--assets DIR", "--prefs FILE"}) {
    EXPECT_NE(screenshot.output.find(line), std::string::npos) << line << " in\n" << screenshot.output;
  }
  const RunResult sounds = RunJetstack({"sounds", "--help"});
  EXPECT_EQ(sounds.exitCode, 0);
  for (const char* line : {"Usage: jetstack sounds [OPTIONS]", "--out DIR", "--assets DIR"}) {
    EXPECT_NE(sounds.output.find(line), std::string::npos) << line << " in\n" << sounds.output;
  }
  EXPECT_EQ(sounds.output.find("--prefs"), std::string::npos) << "nothing of the player's is read\n" << sounds.output;
}

// One race command line and what it prints. The number of entries in lines counts too: an extra or
// a missing line fails the case.
struct RaceCase {
  const char* label;
  std::vector<std::string> arguments;  // after "race --prefs <fresh file>"
  std::vector<std::string> lines;      // the output, each line starting with its entry; "{json}" for a race object
};

class RaceCommandTest : public testing::TestWithParam<RaceCase> {};

// What `race` prints for its options on the shipped game, starting from a fresh preference file.
TEST_P(RaceCommandTest, PrintsALineOrAJsonObjectPerRaceAndASummary) {
  Scratch scratch;
  // The file does not exist yet, so a case without --level starts from the level a new player has.
  std::vector<std::string> arguments{"race", "--prefs", (scratch.Path() / "prefs.json").string()};
  arguments.insert(arguments.end(), GetParam().arguments.begin(), GetParam().arguments.end());
  const RunResult run = RunJetstack(arguments);
  EXPECT_EQ(run.exitCode, 0) << run.output;
  std::vector<std::string> lines;
  // Splits the output at newlines and drops whatever follows the last one: "a\nb\n" gives two
  // lines, but "a\nb" only one. A last line without its newline therefore fails the count below.
  for (std::size_t at = 0, end; (end = run.output.find('\n', at)) != std::string::npos; at = end + 1) {
    lines.push_back(run.output.substr(at, end - at));
  }
  // Must stop the test on a mismatch, as the loop below uses one index for both lists.
  ASSERT_EQ(lines.size(), GetParam().lines.size()) << run.output;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& expected = GetParam().lines[i];
    if (expected == "{json}") {
      // With exceptions turned off, text that is not JSON gives a discarded value, which is no
      // object, so the next line fails and shows the text instead of the test ending in an
      // exception.
      const nlohmann::json race = nlohmann::json::parse(lines[i], nullptr, false);
      ASSERT_TRUE(race.is_object()) << lines[i];
      std::vector<std::string> members;
      for (const auto& member : race.items()) members.push_back(member.key());
      // nlohmann::json keeps object members sorted by key, so this list is alphabetical whatever
      // order the line prints them in. It is also complete: a new member in the output has to be
      // added here.
      EXPECT_EQ(members, (std::vector<std::string>{"botsFinished", "fuelPicked", "level", "race", "result", "seconds",
                                                   "stateHash"}))
          << lines[i];
      EXPECT_EQ(race.value("race", 0), static_cast<int>(i) + 1) << lines[i];
      EXPECT_EQ(race.value("stateHash", std::string()).size(), 16u) << lines[i];
    } else {
      // Only the start is compared, so an entry can stop before the parts it leaves open, such as
      // the time after "won in ".
      EXPECT_EQ(lines[i].substr(0, expected.size()), expected) << run.output;
    }
  }
}

// The first case gives no --races and expects a single race, leaving its result open since nobody
// steers. In the second, race 2 is still on level 3 after race 1 was won, because --level holds
// for every race of the run. The JSON case expects two objects and no summary line.
INSTANTIATE_TEST_SUITE_P(
    Cases, RaceCommandTest,
    testing::Values(RaceCase{"saved_level_without_input", {}, {"race 1: level 0: ", "1 race(s): "}},
                    RaceCase{"forced_level_by_autopilot",
                             {"--level", "3", "--autopilot", "--races", "2"},
                             {"race 1: level 3: won in ", "race 2: level 3: won in ",
                              "2 race(s): 2 won, 0 lost, 0 timed "
                              "out; "}},
                    RaceCase{"json", {"--level", "0", "--autopilot", "--races", "2", "--json"}, {"{json}", "{json}"}}),
    [](const testing::TestParamInfo<RaceCase>& info) { return std::string(info.param.label); });

// Checks two things with the same runs: equal options and fresh preferences give equal output, and
// a win is kept in the preference file for a later process.
TEST(RaceCommandRunsTest, AWinSavesTheNextLevelAndTwoFreshRunsPrintTheSameLines) {
  Scratch scratch;
  const auto run = [&](const char* prefs, std::vector<std::string> more) {
    std::vector<std::string> arguments{"race", "--prefs", (scratch.Path() / prefs).string()};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return RunJetstack(arguments);
  };
  const RunResult first = run("a.json", {"--level", "0", "--autopilot", "--races", "3", "--json"});
  // A second file keeps this run from seeing the level the first one saved.
  const RunResult again = run("b.json", {"--level", "0", "--autopilot", "--races", "3", "--json"});
  EXPECT_EQ(first.exitCode, 0) << first.output;
  // Compares everything printed, including each race's seconds and stateHash.
  EXPECT_EQ(first.output, again.output);
  // Without a win there would be no next level to save, and the last check would say nothing about
  // saving.
  EXPECT_NE(first.output.find(R"("result":"won")"), std::string::npos) << first.output;
  // Uses the first run's file again and leaves out --level, so the level has to come from what was
  // saved. All three races before were forced to level 0, so winning more than one of them still
  // leads to level 1.
  const RunResult next = run("a.json", {"--json"});
  // The 20 characters end with the comma after the level, so level 10 would not pass for level 1.
  // The result of this race is not checked.
  EXPECT_EQ(next.output.substr(0, 20), R"({"race":1,"level":1,)") << next.output;
}

}  // namespace
}  // namespace apptest
