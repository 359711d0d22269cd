/*
 * Checks how JSON files in an assets folder become data assets, templates and scenes, and what is
 * reported when they cannot. Each test writes its files to a scratch folder, opens an
 * AssetDatabase on it with the types of TestRegistry, and loads by a path relative to that folder.
 * Good files are checked field by field. Bad files go through a table that compares the whole
 * error text, so wording, order and location of the problems are part of the tested behaviour.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "engine/data/AssetDatabase.h"
#include "tests/engine/data/DataTestTypes.h"
#include "tests/support/ScratchFolder.h"

namespace datatest {
namespace {

TEST(AssetDatabaseTest, ReadsEveryFieldKindOfADataAsset) {
  testsupport::ScratchFolder folder;
  folder.Write("settings/other.json", R"({"type": "Settings", "title": "other"})");
  folder.Write("templates/empty.json", R"({"type": "Template", "root": {}})");
  // The values are picked to tell similar readings apart: big does not fit 32 bits, the first
  // tuning leaves out scale, and the two axis fields give the same kind of bit set once by names
  // and once by number. The two references pull in the files written above.
  folder.Write("settings/main.json", R"(
    // comments are allowed
    {
      "type": "Settings",
      "title": "Main", "level": -3, "big": 9000000000, "mode": "Fly",
      "tunings": [{"count": 2}, {"scale": 0.5, "count": 3}],
      "tint": "#ff000080", "ease": "easeIn", "mask": [0, 3], "spin": [0, 90, 0], "size": [1.5, 2],
      "corners": [4, 5], "axes": ["X", "Z"], "lockedAxes": 6,
      "next": {"asset": "settings/other.json"}, "segment": {"asset": "templates/empty.json"}
    })");
  AssetDatabase database(folder.Path(), TestRegistry());
  Ref<Settings> settings = database.Load<Settings>("settings/main.json");
  // Stops the test on an empty Ref, since the checks below go through it.
  ASSERT_TRUE(settings);
  // The name is the file name without folder and extension, while AssetPath keeps the folder.
  EXPECT_EQ(settings->Name(), "main");
  EXPECT_EQ(settings->AssetPath(), "settings/main.json");
  EXPECT_EQ(settings->title, "Main");
  EXPECT_EQ(settings->level, -3);
  EXPECT_EQ(settings->big, 9000000000);
  EXPECT_EQ(settings->mode, Mode::Fly);
  ASSERT_EQ(settings->tunings.size(), 2u);
  EXPECT_EQ(settings->tunings[0].count, 2);
  EXPECT_EQ(settings->tunings[0].scale, 1.0f) << "members left out keep their defaults";
  EXPECT_EQ(settings->tunings[1].scale, 0.5f);
  // The last two hex digits are alpha: 0x80 is 128 of 255.
  EXPECT_NEAR(settings->tint.a, 128.0f / 255.0f, 1e-6);
  EXPECT_EQ(settings->tint.r, 1.0f);
  // easeIn gives 0.25 at the half-way point, which is the square of the time.
  EXPECT_NEAR(settings->ease.Evaluate(0.5f), 0.25f, 1e-6);
  // The list holds layer numbers, not bits: layers 0 and 3 give 1 + 8 = 9.
  EXPECT_EQ(settings->mask.value, 0b1001);
  // Three numbers are Euler angles in degrees; four would be read as a quaternion.
  EXPECT_NEAR(glm::angle(settings->spin), glm::radians(90.0f), 1e-5);
  EXPECT_EQ(settings->size, glm::vec2(1.5f, 2));
  EXPECT_EQ(settings->corners[1], 5.0f);
  EXPECT_EQ(settings->axes, AxisX | AxisZ) << "a set of bits by names";
  EXPECT_EQ(settings->lockedAxes, AxisY | AxisZ) << "or by number";
  EXPECT_EQ(settings->next->title, "other");
  EXPECT_EQ(settings->segment->AssetPath(), "templates/empty.json");

  // Both spellings must lead to one cached asset, because Refs compare by identity and a second
  // copy would make them unequal.
  EXPECT_EQ(database.Load<Settings>("settings/../settings/main.json"), settings) << "cached under its normal form";
  // The three are main.json and the two files it refers to, so loading an asset also loads and
  // caches its references. The second spelling of the path adds none.
  EXPECT_EQ(database.LoadedCount(), 3u);
}

TEST(AssetDatabaseTest, ReadsTheOtherFormsOfRotationsColoursAndCurves) {
  testsupport::ScratchFolder folder;
  // The same fields in their other accepted forms: four numbers for a rotation, a plain list for a
  // colour, keys instead of an easing name, a number for a mask and for an enumeration, and null
  // for a reference.
  folder.Write("a.json", R"({"type": "Settings", "spin": [0, 0, 0, 2], "tint": [0.5, 0.25, 1],
      "ease": [{"time": 0, "value": 1}, {"time": 2, "value": 3, "inTangent": 0}], "mask": -5, "mode": 5,
      "next": null})");
  AssetDatabase database(folder.Path(), TestRegistry());
  Ref<Settings> settings = database.Load<Settings>("a.json");
  // The file puts w last, but the glm constructor takes it first. The length of 2 is normalised
  // away.
  EXPECT_EQ(settings->spin, glm::quat(1, 0, 0, 0)) << "a quaternion [x, y, z, w], normalised";
  EXPECT_EQ(settings->tint, glm::vec4(0.5f, 0.25f, 1, 1)) << "alpha defaults to 1";
  EXPECT_EQ(settings->ease.Keys().size(), 2u);
  // Before the first key and after the last one the curve holds that key's value, here 1 and 3.
  EXPECT_EQ(settings->ease.Evaluate(-1), 1.0f);
  // Time 1 lies midway between the keys (0, 1) and (2, 3). With both tangents flat the curve is
  // symmetric there, so it gives 2; the out tangent left out of the first key must count as flat.
  EXPECT_EQ(settings->ease.Evaluate(1), 2.0f) << "flat tangents meet half-way";
  EXPECT_EQ(settings->ease.Evaluate(5), 3.0f);
  EXPECT_EQ(settings->ease.EasingName(), "");
  // As a number the mask is taken as raw bits. -5 is ~4, so all layers but layer 2 are in it.
  EXPECT_EQ(settings->mask.value, -5);
  EXPECT_FALSE(settings->mask.Contains(2));
  EXPECT_TRUE(settings->mask.Contains(3));
  EXPECT_EQ(settings->mode, Mode::Fly) << "an enumeration by number";
  EXPECT_FALSE(settings->next);
}

// The first asset has to be known to the database before its references are followed; otherwise
// a.json and b.json would load each other without end. Coming back to the same object after two
// steps shows that no second copy was made.
TEST(AssetDatabaseTest, AssetsReferringToEachOtherLoad) {
  testsupport::ScratchFolder folder;
  folder.Write("a.json", R"({"type": "Settings", "next": {"asset": "b.json"}})");
  folder.Write("b.json", R"({"type": "Settings", "next": {"asset": "a.json"}})");
  AssetDatabase database(folder.Path(), TestRegistry());
  Ref<Settings> a = database.Load<Settings>("a.json");
  EXPECT_EQ(a->next->next, a);
}

// The file itself is well formed, so this is a TypeError about the request and not an AssetError
// about the content. The message names both the type found and the type asked for.
TEST(AssetDatabaseTest, LoadingAsAnotherTypeIsATypeError) {
  testsupport::ScratchFolder folder;
  folder.Write("t.json", R"({"type": "Template", "root": {}})");
  AssetDatabase database(folder.Path(), TestRegistry());
  try {
    database.Load<Settings>("t.json");
    // Reached only if nothing was thrown; without it a load that wrongly succeeds would pass.
    FAIL();
  } catch (const TypeError& e) {
    EXPECT_STREQ(e.what(), "AssetDatabase::Load(): t.json: holds a Template, not a Settings");
  }
}

// One set of broken files with the error it must give. The entry file and the files it refers to
// sit in the same map, so a case can put the mistake in either.
struct BadCase {
  // Becomes the test's name suffix, so it must be unique and made of letters, digits and
  // underscores.
  const char* label;
  // Relative path to file text. An empty map stands for a folder without the requested file.
  std::map<std::string, std::string> files;
  const char* load;
  // Problems are joined by line breaks with none at the end, and each line repeats the path of the
  // loaded file. A problem in a referenced file is placed at the field that refers to it, as in
  // "a.json: field 'next': b.json: unknown field 'lvl'".
  const char* expected;  // the whole message, every problem on its own line
};

class MalformedAssetTest : public testing::TestWithParam<BadCase> {};

TEST_P(MalformedAssetTest, FailsWithTheExactMessage) {
  testsupport::ScratchFolder folder;
  for (const auto& [path, text] : GetParam().files) folder.Write(path, text);
  AssetDatabase database(folder.Path(), TestRegistry());
  try {
    // The untyped load lets the same test cover data assets, templates and scenes, and keeps a
    // type mismatch at the top level from hiding the error under test.
    database.LoadObject(GetParam().load);
    FAIL() << "loaded";
  } catch (const AssetError& e) {
    // Compared as a whole, so a missing, extra or reordered line fails. Positions in parse errors
    // count from 1: in the second line of that case, two spaces, \"level\", a colon and a space
    // fill eleven columns, and the bad x is at column 12.
    EXPECT_EQ(std::string(e.what()), GetParam().expected);
  }
  // This includes referenced files that were fine in themselves, such as t.json in
  // asset_of_wrong_type. A failed load must not leave the cache half filled.
  EXPECT_EQ(database.LoadedCount(), 0u) << "nothing of a failed load stays";
}

// A valid template, used where a reference should fail on its type and not on its content.
const char* const kSegment = R"({"type": "Template", "root": {"name": "Segment"}})";

// Fields are reported in alphabetical order, not file order, so 'big' comes before 'level'. One
// field stops at its first problem: in record_in_list the bad scale in tunings[2] is not listed
// after tunings[1]. For components, structural problems come first and field values after them,
// which is why components[1] appears both first and last in template_components. Other components
// still get checked after one fails. Nested templates report a cycle with the full chain back to
// its start, and the label function at the end supplies the test names.
INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedAssetTest,
    testing::Values(
        BadCase{"missing_file",
                {},
                "levels/easy.json",
                "AssetDatabase::Load(): levels/easy.json: no such file in the assets folder"},
        BadCase{"parse_error",
                {{"a.json", "{\"type\": \"Settings\",\n  \"level\": x}"}},
                "a.json",
                "AssetDatabase::Load(): a.json: parse error at line 2, column 12: syntax error while parsing value - "
                "invalid literal; last read: '\"level\": x'"},
        BadCase{"no_type",
                {{"a.json", R"({"level": 1})"}},
                "a.json",
                "AssetDatabase::Load(): a.json: missing \"type\": the name of a data asset type, \"Template\" or "
                "\"Scene\""},
        BadCase{"unknown_asset_type",
                {{"a.json", R"({"type": "Setings"})"}},
                "a.json",
                "AssetDatabase::Load(): a.json: unknown type 'Setings'"},
        BadCase{"component_as_asset",
                {{"a.json", R"({"type": "Spinner"})"}},
                "a.json",
                "AssetDatabase::Load(): a.json: 'Spinner' is not a data asset type"},
        BadCase{"unknown_and_wrong_fields",
                {{"a.json", R"({"type": "Settings", "levle": 1, "level": "one", "mode": "Swim", "big": 1.5})"}},
                "a.json",
                "AssetDatabase::Load(): a.json: field 'big': expected a 64-bit integer, found the number 1.5\n"
                "AssetDatabase::Load(): a.json: field 'level': expected a 32-bit integer, found the string \"one\"\n"
                "AssetDatabase::Load(): a.json: unknown field 'levle'\n"
                "AssetDatabase::Load(): a.json: field 'mode': unknown Mode 'Swim' (one of: Walk, Fly)"},
        BadCase{"out_of_range",
                {{"a.json", R"({"type": "Settings", "level": 3000000000, "mode": 2, "axes": ["X", "W"]})"}},
                "a.json",
                "AssetDatabase::Load(): a.json: field 'axes': expected a name of Axes at [1] (one of: X, Y, Z), found "
                "the string \"W\"\n"
                "AssetDatabase::Load(): a.json: field 'level': 3000000000 is out of range for a 32-bit integer\n"
                "AssetDatabase::Load(): a.json: field 'mode': 2 is not a value of Mode (one of: Walk, Fly)"},
        BadCase{"record_in_list",
                {{"a.json", R"({"type": "Settings", "tunings": [{"count": 1}, {"cout": 2}, {"scale": "x"}]})"}},
                "a.json",
                "AssetDatabase::Load(): a.json: field 'tunings[1]': unknown field 'cout' in Tuning"},
        BadCase{
            "nested_value",
            {{"a.json", R"({"type": "Settings", "tunings": [{"scale": [1]}], "size": [1, "2"], "corners": [1]})"}},
            "a.json",
            "AssetDatabase::Load(): a.json: field 'corners': expected a list of 2, each a number, found a list of 1\n"
            "AssetDatabase::Load(): a.json: field 'size': expected a Vector2 [x, y], found the string \"2\" at [1]\n"
            "AssetDatabase::Load(): a.json: field 'tunings[0].scale': expected a number, found a list"},
        BadCase{"colour_curve_mask",
                {{"a.json", R"({"type": "Settings", "tint": "#12345", "ease": "bounce", "mask": [32]})"}},
                "a.json",
                "AssetDatabase::Load(): a.json: field 'ease': unknown easing 'bounce' (one of: linear, constant, "
                "easeIn, easeOut, easeInOut)\n"
                "AssetDatabase::Load(): a.json: field 'mask': expected a layer 0..31, found the number 32 at [0]\n"
                "AssetDatabase::Load(): a.json: field 'tint': expected a colour ([r, g, b(, a)] or \"#rrggbb(aa)\"), "
                "found the string \"#12345\""},
        BadCase{"dangling_asset",
                {{"a.json", R"({"type": "Settings", "next": {"asset": "b.json"}})"}},
                "a.json",
                "AssetDatabase::Load(): a.json: field 'next': b.json: no such file in the assets folder"},
        BadCase{"asset_of_wrong_type",
                {{"a.json", R"({"type": "Settings", "next": {"asset": "t.json"}})"}, {"t.json", kSegment}},
                "a.json",
                "AssetDatabase::Load(): a.json: field 'next': 't.json' is a Template, not a Settings"},
        BadCase{"broken_referenced_asset",
                {{"a.json", R"({"type": "Settings", "next": {"asset": "b.json"}})"},
                 {"b.json", R"({"type": "Settings", "lvl": 1})"}},
                "a.json",
                "AssetDatabase::Load(): a.json: field 'next': b.json: unknown field 'lvl'"},
        BadCase{"path_leaves_folder",
                {{"a.json", R"({"type": "Settings", "next": {"asset": "../b.json"}})"}},
                "a.json",
                "AssetDatabase::Load(): a.json: field 'next': ../b.json: the path leaves the assets folder"},
        BadCase{"scene_ref_in_asset",
                {{"a.json", R"({"type": "Settings", "next": {"ref": "x"}})"}},
                "a.json",
                "AssetDatabase::Load(): a.json: field 'next': expected a reference to Settings ({\"asset\": "
                "\"path\"} or null), found an object"},
        BadCase{"template_structure",
                {{"t.json", R"({"type": "Template", "extra": 1, "root": {"nme": "x", "layer": 40, "position": [1, 2],
                               "children": [3, {"id": "a"}, {"id": "a"}]}})"}},
                "t.json",
                "AssetDatabase::Load(): t.json: unknown member 'extra'\n"
                "AssetDatabase::Load(): t.json: root.children[2]: duplicate id 'a' (first given at root.children[1])\n"
                "AssetDatabase::Load(): t.json: root.children[0]: expected an object, found the number 3\n"
                "AssetDatabase::Load(): t.json: root: 'layer': layer 40 is not in 0..31\n"
                "AssetDatabase::Load(): t.json: root: unknown member 'nme'\n"
                "AssetDatabase::Load(): t.json: root: 'position': expected a Vector3 [x, y, z], found a list"},
        BadCase{"template_components",
                {{"levels/easy.json",
                  R"({"type": "Scene", "objects": [{}, {}, {}, {"components": [{"type": "Spinner"},
                       {"type": "Spinner", "sped": 1, "speed": true}, {"type": "Spiner"}, {"type": "Settings"}, {}]}]})"}},
                "levels/easy.json",
                "AssetDatabase::Load(): levels/easy.json: objects[3].components[1]: unknown field 'sped'\n"
                "AssetDatabase::Load(): levels/easy.json: objects[3].components[2]: unknown type 'Spiner'\n"
                "AssetDatabase::Load(): levels/easy.json: objects[3].components[3]: 'Settings' is not a component "
                "type that can be created\n"
                "AssetDatabase::Load(): levels/easy.json: objects[3].components[4]: missing \"type\": the "
                "component's type name\n"
                "AssetDatabase::Load(): levels/easy.json: objects[3].components[1]: field 'speed': expected a number, "
                "found true"},
        BadCase{"dangling_internal_refs",
                {{"t.json", R"({"type": "Template", "root": {"id": "root", "components": [
                      {"type": "Spinner", "target": {"ref": "nobody"}},
                      {"type": "Spinner", "partner": {"ref": "bare"}},
                      {"type": "Spinner", "partner": {"ref": "bare", "component": "Marker"}},
                      {"type": "Spinner", "target": {"ref": "root", "component": "Spinner"}},
                      {"type": "Spinner", "partner": {"ref": "tagged", "component": "Spinner"}},
                      {"type": "Spinner", "partner": "root"}],
                    "children": [{"id": "bare"}, {"id": "tagged", "components": [{"type": "Marker"}]}]}})"}},
                "t.json",
                "AssetDatabase::Load(): t.json: root.components[0]: field 'target': no object with id 'nobody' in "
                "this file\n"
                "AssetDatabase::Load(): t.json: root.components[1]: field 'partner': object 'bare' has no Spinner "
                "component\n"
                "AssetDatabase::Load(): t.json: root.components[2]: field 'partner': a Marker is not a Spinner\n"
                "AssetDatabase::Load(): t.json: root.components[3]: field 'target': \"component\" is only for "
                "references to components\n"
                "AssetDatabase::Load(): t.json: root.components[4]: field 'partner': object 'tagged' has no Spinner "
                "component\n"
                "AssetDatabase::Load(): t.json: root.components[5]: field 'partner': expected a reference {\"ref\": "
                "\"id\"} (with \"component\": \"Type\" for a component) or null, found the string \"root\""},
        BadCase{"nested_cycle",
                {{"a.json", R"({"type": "Template", "root": {"children": [{"template": "b.json"}]}})"},
                 {"b.json", R"({"type": "Template", "root": {"children": [{"template": "c.json"}]}})"},
                 {"c.json", R"({"type": "Template", "root": {"template": "a.json"}})"}},
                "a.json",
                "AssetDatabase::Load(): a.json: root.children[0]: 'template': nested template cycle: a.json -> "
                "b.json -> c.json -> a.json"},
        BadCase{"nested_self",
                {{"a.json", R"({"type": "Template", "root": {"template": {"asset": "a.json"}}})"}},
                "a.json",
                "AssetDatabase::Load(): a.json: root: 'template': nested template cycle: a.json -> a.json"},
        BadCase{"nested_missing_and_bad_override",
                {{"a.json", R"({"type": "Template", "root": {"children": [{"template": "gone.json"},
                     {"template": "s.json", "overrides": [{"object": "Nope", "type": "Spinner"},
                       {"type": "Marker"}, {"type": "Spinner", "sped": 2}]}]}})"},
                 {"s.json", R"({"type": "Template", "root": {"components": [{"type": "Spinner"}]}})"}},
                "a.json",
                "AssetDatabase::Load(): a.json: root.children[0]: 'template': gone.json: no such file in the assets "
                "folder\n"
                "AssetDatabase::Load(): a.json: root.children[1].overrides[0]: 'object': 's.json' has no object "
                "'Nope'\n"
                "AssetDatabase::Load(): a.json: root.children[1].overrides[1]: the object has no Marker component to "
                "override\n"
                "AssetDatabase::Load(): a.json: root.children[1].overrides[2]: unknown field 'sped'"},
        BadCase{"override_of_unknown_type",
                {{"a.json", R"({"type": "Template", "root": {"template": "s.json", "overrides": [
                     {"type": "Spiner", "speed": 2}, {"type": "Settings"}]}})"},
                 {"s.json", R"({"type": "Template", "root": {"components": [{"type": "Spinner"}]}})"}},
                "a.json",
                "AssetDatabase::Load(): a.json: root.overrides[0]: unknown type 'Spiner'\n"
                "AssetDatabase::Load(): a.json: root.overrides[1]: the object has no Settings component to override"},
        BadCase{"overrides_without_template",
                {{"a.json", R"({"type": "Template", "root": {"overrides": []}})"}},
                "a.json",
                "AssetDatabase::Load(): a.json: root: 'overrides': only an object made from a \"template\" has "
                "overrides"}),
    [](const testing::TestParamInfo<BadCase>& info) { return std::string(info.param.label); });

// The limit applies to where a path ends up, not to how it is spelled: climbing out with dots,
// following a link and giving an absolute path are all refused. Paths that contain dots but stay
// inside remain allowed, as an earlier test shows.
TEST(AssetDatabaseTest, PathsOutsideTheFolderAreRefused) {
  testsupport::ScratchFolder folder;
  testsupport::ScratchFolder outside;
  // A file that would load without trouble, so a failure can only come from its location.
  outside.Write("secret.json", R"({"type": "Settings"})");
  folder.Write("ok.json", R"({"type": "Settings"})");
  // The spelled path link/secret.json stays inside the folder; the link has to be resolved to see
  // that its target does not.
  std::filesystem::create_directory_symlink(outside.Path(), folder.Path() / "link");
  // The root is given in an unnormalised form, and this test creates no folder named sub.
  // Comparing paths against the root as spelled would get the inside and outside cases wrong.
  AssetDatabase database(folder.Path() / "sub" / "..", TestRegistry());

  const std::pair<std::string, std::string> cases[] = {
      {"../x.json", "AssetDatabase::Load(): ../x.json: the path leaves the assets folder"},
      {"a/../../x.json", "AssetDatabase::Load(): a/../../x.json: the path leaves the assets folder"},
      {"link/secret.json", "AssetDatabase::Load(): link/secret.json: the path leaves the assets folder"},
      {(outside.Path() / "secret.json").string(),
       "AssetDatabase::Load(): " + (outside.Path() / "secret.json").string() +
           ": absolute paths are not allowed; paths are relative to the assets folder"},
      {"", "AssetDatabase::Load(): \"\": the path is empty"},
      {".", "AssetDatabase::Load(): .: the path leaves the assets folder"},
  };
  for (const auto& [path, message] : cases) {
    try {
      database.LoadObject(path);
      // Unlike FAIL, this does not end the test, so the remaining paths are still tried.
      ADD_FAILURE() << path << " loaded";
    } catch (const AssetError& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
  }
  // Shows that the refusals above come from the paths and not from a root that accepts nothing.
  EXPECT_TRUE(database.Load<Settings>("ok.json"));
}

// Listing looks at file names and does not load: {} has no type and would fail as an asset, yet
// both such files are listed. Results are relative to the assets folder, include subfolders and
// leave out other extensions.
TEST(AssetDatabaseTest, ListsEveryJsonFileSorted) {
  testsupport::ScratchFolder folder;
  folder.Write("b/z.json", "{}");
  folder.Write("a.json", "{}");
  folder.Write("b/readme.txt", "");
  AssetDatabase database(folder.Path(), TestRegistry());
  EXPECT_EQ(database.ListFiles(), (std::vector<std::string>{"a.json", "b/z.json"}));
}

}  // namespace
}  // namespace datatest
