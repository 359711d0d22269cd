/*
 * Runs the real executable's validate command on asset folders and checks its exit code and
 * printed text. Validate() starts it through the shell and returns both. Tests that need a fault
 * copy the shipped assets into a scratch folder and write one file there, so the shipped files
 * stay untouched; the nesting test generates its own folders. Because the expected lines are
 * compared word for word, a change to a message or to the number of level kinds has to be made
 * here too.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/engine/data/DataTestTypes.h"
#include "tests/support/ScratchFolder.h"

namespace datatest {
namespace {

namespace fs = std::filesystem;

// The exit code stays -1 when the command could not be started or did not exit normally, so it
// matches neither 0 nor 1, the codes the tests expect.
struct CommandRun {
  int exitCode = -1;
  std::string output;  // stdout and stderr together
};

CommandRun Validate(const fs::path& assets) {
  // The single quotes keep a path with spaces in one piece for the shell. The redirection merges
  // the error output into the pipe, since popen reads only standard output.
  const std::string command = fmt::format("'{}' validate --assets '{}' 2>&1", JETSTACK_EXECUTABLE, assets.string());
  CommandRun run;
  std::FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  // Reads until the end of the output before pclose. Closing earlier could cut the program off
  // while it still writes. Each block is appended by its length, so no terminator is needed.
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.output.append(buffer, n);
  const int status = pclose(pipe);
  // A crash may arrive as a signal, giving -1, or as the shell's own code of 128 plus the signal
  // number, such as 139 for a segmentation fault. Either way the test fails.
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

TEST(ValidateCommandTest, TheShippedAssetsPass) {
  const CommandRun run = Validate(JETSTACK_SOURCE_ASSETS);
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("are valid; the 2 level kind(s) build"), std::string::npos) << run.output;
}

// A level kind that cannot be built is told with its settings file and level, after a clean file check.
TEST(ValidateCommandTest, ALevelThatCannotBeBuiltExitsWithOne) {
  testsupport::ScratchFolder folder;
  fs::copy(JETSTACK_SOURCE_ASSETS, folder.Path(), fs::copy_options::recursive);
  // Asks for three segments but offers two templates. The file is well formed, so only the attempt
  // to build the level can find the mistake.
  folder.Write("levels/open-course.json", R"({"type": "LevelSettings", "segmentsNumber": 3,
      "segmentsTemplates": [{"asset": "segments/long-gaps.json"}, {"asset": "segments/dogleg-drop.json"}]})");
  const CommandRun run = Validate(folder.Path());
  EXPECT_EQ(run.exitCode, 1) << run.output;
  EXPECT_NE(run.output.find("LevelBuildCheck::Check(): levels/open-course.json: level 5: too few segment templates: "
                            "3 position(s) without a pinned template, 2 in segmentsTemplates\n"),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("jetstack validate: 1 problem(s) building the 2 level kind(s) under "), std::string::npos)
      << run.output;
  // The summary for file faults says "problem(s) in", the one for levels "problem(s) building", so
  // this text must be absent.
  EXPECT_EQ(run.output.find("problem(s) in"), std::string::npos) << "the files themselves are fine\n" << run.output;
}

// One case: the file to write, its content and the message it must cause. The label becomes part
// of the test's name, so it must be unique and use only letters, digits and underscores.
struct BrokenFile {
  const char* label;
  const char* path;
  const char* text;
  const char* expected;  // one line of the output
};

class ValidateBrokenFileTest : public testing::TestWithParam<BrokenFile> {};

// Each broken file beside a copy of the shipped assets: exit code 1 and a line naming the file and the field.
TEST_P(ValidateBrokenFileTest, ExitsWithOneNamingTheFileAndTheField) {
  testsupport::ScratchFolder folder;
  fs::copy(JETSTACK_SOURCE_ASSETS, folder.Path(), fs::copy_options::recursive);
  folder.Write(GetParam().path, GetParam().text);
  const CommandRun run = Validate(folder.Path());
  EXPECT_EQ(run.exitCode, 1) << run.output;
  // The added line break makes the match reach the end of the line, so extra words after the
  // expected text would fail.
  EXPECT_NE(run.output.find(std::string(GetParam().expected) + "\n"), std::string::npos) << run.output;
  // Exactly one problem in one file: the fault must not set off further messages elsewhere in the
  // copied assets.
  EXPECT_NE(run.output.find("jetstack validate: 1 problem(s) in 1 of "), std::string::npos) << run.output;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ValidateBrokenFileTest,
    testing::Values(
        BrokenFile{"wrong_kind", "templates/box.json",
                   R"({"type": "Template", "root": {"components": [{"type": "BoxCollider", "size": "big"}]}})",
                   "AssetDatabase::Load(): templates/box.json: root.components[0]: field 'size': expected a Vector3 "
                   "[x, y, z], found the string \"big\""},
        BrokenFile{"unknown_field", "templates/box.json",
                   R"({"type": "Template", "root": {"children": [{"components": [{"type": "BoxCollider",
                        "sise": [1, 1, 1]}]}]}})",
                   "AssetDatabase::Load(): templates/box.json: root.children[0].components[0]: unknown field 'sise'"},
        BrokenFile{"object_member", "scenes/level.json",
                   R"({"type": "Scene", "objects": [{"name": "A", "layer": "top"}]})",
                   "AssetDatabase::Load(): scenes/level.json: objects[0]: 'layer': expected a 32-bit integer, found "
                   "the string \"top\""},
        BrokenFile{"outside_reference", "scenes/level.json",
                   R"({"type": "Scene", "objects": [{"template": "../../etc/passwd"}]})",
                   "AssetDatabase::Load(): scenes/level.json: objects[0]: 'template': ../../etc/passwd: the path "
                   "leaves the assets folder"},
        // The checks a component makes when it is switched on.
        BrokenFile{"negative_radius", "templates/ball.json",
                   R"({"type": "Template", "root": {"children": [{"components": [
                        {"type": "SphereCollider", "radius": -0.5}]}]}})",
                   "AssetDatabase::Load(): templates/ball.json: root.children[0].components[0]: field 'radius': -0.5 "
                   "is not a radius >= 0"},
        BrokenFile{"mesh_index_out_of_range", "templates/ground.json",
                   R"({"type": "Template", "root": {"components": [{"type": "MeshCollider",
                        "vertices": [[0, 0, 0], [1, 0, 0], [0, 0, 1]], "indices": [0, 1, 2, 2, 1, 3]}]}})",
                   "AssetDatabase::Load(): templates/ground.json: root.components[0]: field 'indices': index 5 (3) is "
                   "outside the 3 vertices"},
        BrokenFile{"mesh_not_whole_triangles", "templates/ground.json",
                   R"({"type": "Template", "root": {"components": [{"type": "MeshCollider",
                        "vertices": [[0, 0, 0], [1, 0, 0], [0, 0, 1]], "indices": [0, 1]}]}})",
                   "AssetDatabase::Load(): templates/ground.json: root.components[0]: field 'indices': 2 indices do "
                   "not make whole triangles"},
        BrokenFile{"duplicate_key", "templates/box.json",
                   "{\"type\": \"Template\", \"root\": {\"components\": [\n  {\"type\": \"BoxCollider\", "
                   "\"size\": [1, 1, 1], \"size\": [2, 2, 2]}]}}",
                   "AssetDatabase::Load(): templates/box.json: root.components[0].size: duplicate key 'size' (line 2, "
                   "column 51)"},
        BrokenFile{"number_overflow", "templates/box.json",
                   R"({"type": "Template", "root": {"components": [{"type": "BoxCollider", "size": [1, 1e999, 1]}]}})",
                   "AssetDatabase::Load(): templates/box.json: root.components[0].size[1]: the number 1e999 is too "
                   "large (line 1, column 86)"}),
    [](const testing::TestParamInfo<BrokenFile>& info) { return std::string(info.param.label); });

// A valid chain of templates far deeper than the limit, and children nested far deeper than any limit: each
// ends with the limit, the file and the path, never a crash.
TEST(ValidateCommandTest, DeepNestingEndsWithTheLimitNamed) {
  testsupport::ScratchFolder chain;
  constexpr int kTemplates = 10000;
  for (int i = 0; i < kTemplates; ++i) {
    // Each file refers to the next one and the last has an empty root, so the chain is finite and
    // free of cycles. Doubled braces are fmt's way of writing a single one.
    const std::string root = i + 1 < kTemplates ? fmt::format(R"({{"template": "t{}.json"}})", i + 1) : "{}";
    chain.Write(fmt::format("t{}.json", i), R"({"type": "Template", "root": )" + root + "}");
  }
  CommandRun run = Validate(chain.Path());
  EXPECT_EQ(run.exitCode, 1);
  // The last 64 files, t9936 to t9999, are within the limit. t9935 would be the 65th level, so it
  // is the first to fail.
  EXPECT_NE(run.output.find("AssetDatabase::Load(): t9935.json: root: 'template': templates nest more than 64 "
                            "levels deep here: t9935.json -> t9936.json -> "),
            std::string::npos)
      << run.output.substr(0, 2000);
  // Files before t9935 report only that their direct reference failed, which keeps the messages
  // short.
  EXPECT_NE(run.output.find("AssetDatabase::Load(): t0.json: root: 'template': t1.json failed to load\n"),
            std::string::npos);
  // 10000 files minus the 64 that load leaves 9936, with one problem each.
  EXPECT_NE(run.output.find("jetstack validate: 9936 problem(s) in 9936 of 10000 file(s)"), std::string::npos);

  testsupport::ScratchFolder deep;
  constexpr int kChildren = 100000;
  std::string text = R"({"type": "Template", "root": )";
  // Each round adds 14 characters and two levels, an object and an array.
  for (int i = 0; i < kChildren; ++i) text += R"({"children": [)";
  text += "{}";
  for (int i = 0; i < kChildren; ++i) text += "]}";
  deep.Write("deep.json", text + "}");
  run = Validate(deep.Path());
  EXPECT_EQ(run.exitCode, 1);
  // With the outer object as level 1, 512 rounds reach level 1 + 2 * 512 = 1025, the first beyond
  // 1024. The opening text has 29 characters, so that bracket stands at column 29 + 512 * 14 =
  // 7197. The path is shortened in the middle, so the message stays readable at any depth.
  EXPECT_NE(run.output.find("AssetDatabase::Load(): deep.json: root.children[0].children[0].children[0].children[0] "
                            "... .children[0].children[0].children[0].children[0].children: values nest more than "
                            "1024 levels deep (line 1, column 7197)\n"),
            std::string::npos)
      << run.output.substr(0, 2000);
}

}  // namespace
}  // namespace datatest
