#include <gtest/gtest.h>

#include <fstream>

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
  std::ofstream(file) << "{}";
  std::vector<std::string> arguments = GetParam().arguments;
  std::string problem = GetParam().problem;
  for (std::string& argument : arguments) {
    const std::string stand = argument;
    if (stand == "@missing") argument = (scratch.Path() / "missing").string();
    if (stand == "@file") argument = file.string();
    if (stand != argument) problem.replace(problem.find(stand), stand.size(), argument);
  }
  const RunResult run = RunJetstack(arguments);
  EXPECT_EQ(run.exitCode, 2) << run.output;
  EXPECT_EQ(run.output, "jetstack: " + problem + "\nRun '" + GetParam().help + " --help' for the options.\n");
}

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
                  "jetstack validate"}),
    [](const testing::TestParamInfo<UsageCase>& info) { return std::string(info.param.label); });

TEST(CommandLineTest, EachCommandsHelpListsItsOwnOptions) {
  const RunResult game = RunJetstack({"--help"});
  EXPECT_EQ(game.exitCode, 0);
  for (const char* line : {"--assets DIR", "--prefs FILE", "--version", "validate"}) {
    EXPECT_NE(game.output.find(line), std::string::npos) << line << " in\n" << game.output;
  }
  const RunResult validate = RunJetstack({"validate", "--help"});
  EXPECT_EQ(validate.exitCode, 0);
  EXPECT_NE(validate.output.find("Usage: jetstack validate [OPTIONS]"), std::string::npos) << validate.output;
  EXPECT_NE(validate.output.find("--assets DIR"), std::string::npos) << validate.output;
  EXPECT_EQ(validate.output.find("--prefs"), std::string::npos) << "the game's own option\n" << validate.output;
}

}  // namespace
}  // namespace apptest
