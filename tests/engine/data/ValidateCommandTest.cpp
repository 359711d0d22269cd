#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/engine/data/DataTestTypes.h"

namespace datatest {
namespace {

namespace fs = std::filesystem;

struct CommandRun {
  int exitCode = -1;
  std::string output;  // stdout and stderr together
};

CommandRun Validate(const fs::path& assets) {
  const std::string command = fmt::format("'{}' validate --assets '{}' 2>&1", JETSTACK_EXECUTABLE, assets.string());
  CommandRun run;
  std::FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.output.append(buffer, n);
  const int status = pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

TEST(ValidateCommandTest, TheShippedAssetsPass) {
  const CommandRun run = Validate(JETSTACK_SOURCE_ASSETS);
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("are valid"), std::string::npos) << run.output;
}

struct BrokenFile {
  const char* label;
  const char* path;
  const char* text;
  const char* expected;  // one line of the output
};

class ValidateBrokenFileTest : public testing::TestWithParam<BrokenFile> {};

// Each broken file beside a copy of the shipped assets: exit code 1 and a line naming the file and the field.
TEST_P(ValidateBrokenFileTest, ExitsWithOneNamingTheFileAndTheField) {
  ScratchFolder folder;
  fs::copy(JETSTACK_SOURCE_ASSETS, folder.Path(), fs::copy_options::recursive);
  folder.Write(GetParam().path, GetParam().text);
  const CommandRun run = Validate(folder.Path());
  EXPECT_EQ(run.exitCode, 1) << run.output;
  EXPECT_NE(run.output.find(std::string(GetParam().expected) + "\n"), std::string::npos) << run.output;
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
                   "leaves the assets folder"}),
    [](const testing::TestParamInfo<BrokenFile>& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace datatest
