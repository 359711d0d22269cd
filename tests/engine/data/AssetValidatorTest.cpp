/*
 * Runs the asset validator over real folders on disk and compares its problem texts and counts.
 * ValidateFolder builds a fresh AssetDatabase for each call and collects what the callback
 * reports, so no load result passes from one test to the next. The tests go from the valid sample
 * assets, through a scratch folder with two bad entries, to copies of the samples that each gain
 * one broken file. Problem texts are compared whole and in order, so new wording in the loader's
 * messages needs new expected strings here.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "engine/data/AssetDatabase.h"
#include "engine/data/AssetValidator.h"
#include "tests/engine/data/DataTestTypes.h"
#include "tests/support/ScratchFolder.h"

namespace datatest {
namespace {

namespace fs = std::filesystem;

// Counts come back through `result`, texts as the return value in the order they were reported.
// The texts are copied into the vector, so they outlive the local database.
std::vector<std::string> ValidateFolder(const fs::path& folder, AssetValidator::Result& result) {
  AssetDatabase database(folder, TestRegistry());
  std::vector<std::string> problems;
  result = AssetValidator::ValidateAll(database, [&](const std::string& p) { problems.push_back(p); });
  return problems;
}

TEST(AssetValidatorTest, TheSampleAssetsAreValid) {
  AssetValidator::Result result;
  const auto problems = ValidateFolder(JETSTACK_SAMPLE_ASSETS, result);
  // The streamed part is evaluated only when the expectation fails, so front() is not reached with
  // an empty list.
  EXPECT_TRUE(problems.empty()) << problems.front();
  // A lower bound leaves room for more samples, and keeps an empty folder from passing merely
  // because it has no problems.
  EXPECT_GE(result.files, 3u);
  EXPECT_EQ(result.badFiles, 0u);
}

TEST(AssetValidatorTest, AnEntryThatCannotBeCheckedIsAProblemAndTheRestIsStillChecked) {
  testsupport::ScratchFolder folder;
  for (int i = 0; i < 20; ++i) folder.Write(fmt::format("f{:02}.json", i), R"({"type": "Template", "root": {}})");
  folder.Write("sub/bad.json", R"({"type": "Tmplate"})");
  // The link's target is not written by this test, so the folder lists an entry that leads to no
  // file.
  fs::create_symlink(folder.Path() / "nowhere.json", folder.Path() / "dangling.json");
  AssetValidator::Result result;
  const auto problems = ValidateFolder(folder.Path(), result);
  // 20 good files, sub/bad.json and the link make 22.
  EXPECT_EQ(result.files, 22u) << "every entry is checked, whatever the order the folder lists them in";
  EXPECT_EQ(problems,
            (std::vector<std::string>{"AssetDatabase::Load(): dangling.json: no such file in the assets folder",
                                      "AssetDatabase::Load(): sub/bad.json: unknown type 'Tmplate'"}));
}

// `label` becomes the end of the test's name, so it must be unique and hold only letters, digits
// and underscores.
struct BrokenFile {
  const char* label;
  const char* path;
  const char* text;
  std::vector<std::string> expected;  // every problem reported, in order
};

class BrokenAssetTest : public testing::TestWithParam<BrokenFile> {};

// Each broken file beside a copy of the sample assets: every problem of it is reported, naming the file and the
// field, and the rest still validates.
TEST_P(BrokenAssetTest, ReportsEveryProblemNamingTheFileAndTheField) {
  testsupport::ScratchFolder folder;
  fs::copy(JETSTACK_SAMPLE_ASSETS, folder.Path(), fs::copy_options::recursive);
  // Written after the copy: fs::copy without an overwrite option fails on a file that already
  // exists, so the other order would break for a path the samples also use.
  folder.Write(GetParam().path, GetParam().text);
  AssetValidator::Result result;
  const auto problems = ValidateFolder(folder.Path(), result);
  EXPECT_EQ(problems, GetParam().expected);
  // A file counts once however many problems it has: wrong_kinds gives three problems but one bad
  // file.
  EXPECT_EQ(result.badFiles, 1u);
  EXPECT_EQ(result.problems, GetParam().expected.size());
}

// Columns count from 1: in parse_error the '[' is character 30 of the text and the stray '}' is
// character 31.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenAssetTest,
    testing::Values(
        BrokenFile{"wrong_kinds",
                   "settings/game.json",
                   R"({"type": "Settings", "level": 1.5, "sped": 3, "tunings": [{"count": "many"}]})",
                   {"AssetDatabase::Load(): settings/game.json: field 'level': expected a 32-bit integer, found the "
                    "number 1.5",
                    "AssetDatabase::Load(): settings/game.json: unknown field 'sped'",
                    "AssetDatabase::Load(): settings/game.json: field 'tunings[0].count': expected a 32-bit integer, "
                    "found the string \"many\""}},
        BrokenFile{"component_fields",
                   "templates/spinner.json",
                   R"({"type": "Template", "root": {"children": [{"components": [
                        {"type": "Spinner", "speed": "fast", "target": {"ref": "nowhere"}}]}]}})",
                   {"AssetDatabase::Load(): templates/spinner.json: root.children[0].components[0]: field 'speed': "
                    "expected a number, found the string \"fast\"",
                    "AssetDatabase::Load(): templates/spinner.json: root.children[0].components[0]: field 'target': "
                    "no object with id 'nowhere' in this file"}},
        BrokenFile{"outside_reference",
                   "templates/escape.json",
                   R"({"type": "Template", "root": {"components": [
                        {"type": "Spinner", "settings": {"asset": "../../etc/passwd"}}]}})",
                   {"AssetDatabase::Load(): templates/escape.json: root.components[0]: field 'settings': "
                    "../../etc/passwd: the path leaves the assets folder"}},
        BrokenFile{"parse_error",
                   "scenes/broken.json",
                   "{\"type\": \"Scene\", \"objects\": [}",
                   {"AssetDatabase::Load(): scenes/broken.json: parse error at line 1, column 31: syntax error while "
                    "parsing value - unexpected '}'; expected '[', '{', or a literal"}}),
    [](const testing::TestParamInfo<BrokenFile>& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace datatest
