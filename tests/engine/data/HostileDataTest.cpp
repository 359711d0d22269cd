// Designer data made to break the loader: deep nesting, long chains, repeated keys, huge numbers, values that only
// a component's own checks refuse. Big fixtures are made here, at test time.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/data/AssetDatabase.h"
#include "engine/data/AssetValidator.h"
#include "engine/data/JsonReader.h"
#include "tests/engine/data/DataTestTypes.h"
#include "tests/support/ScratchFolder.h"

namespace datatest {
namespace {

// A component whose values must agree with each other, as mesh indices must fit the vertices.
class Gauge : public Component {
 public:
  // Check is given the whole object and not one field, which is what lets it compare `highest`
  // with `lowest`.
  static const TypeInfo& StaticType() {
    static const TypeInfo type = TypeInfo::Builder<Gauge>("Gauge")
                                     .Field("lowest", &Gauge::lowest)
                                     .Field("highest", &Gauge::highest)
                                     .Field("step", &Gauge::step)
                                     .Check(&Check)
                                     .Build();
    return type;
  }
  // An empty text means the value is fine. Both checks run even when the first one fails, so one
  // gauge can report two problems: step 0 and lowest 2 give "0 is not a step > 0" and then "1 is
  // below 2".
  static void Check(const Gauge& gauge, FieldProblems& problems) {
    // The condition states what is allowed, so a NaN, for which the comparison is false, is
    // reported as well.
    problems.Check("step", "Gauge::SetStep()", gauge.step > 0 ? "" : fmt::format("{} is not a step > 0", gauge.step));
    problems.Check("highest", "Gauge::SetRange()",
                   gauge.highest >= gauge.lowest ? "" : fmt::format("{} is below {}", gauge.highest, gauge.lowest));
  }
  // The defaults pass both checks. A file that sets one field is judged against the defaults of
  // the others: "lowest": 2 alone fails because `highest` is still 1.
  float lowest = 0, highest = 1, step = 0.5f;
};

// The same kind of check on a data asset. The asset is the file's top object, so its message names
// the field with no object path before it.
class Budget : public DataAsset {
 public:
  static const TypeInfo& StaticType() {
    static const TypeInfo type =
        TypeInfo::Builder<Budget>("Budget").Base<DataAsset>().Field("coins", &Budget::coins).Check(&Check).Build();
    return type;
  }
  static void Check(const Budget& budget, FieldProblems& problems) {
    problems.Check("coins", "Budget::SetCoins()", budget.coins >= 0 ? "" : fmt::format("{} coins", budget.coins));
  }
  std::int32_t coins = 0;
};

// Separate from TestRegistry, because Gauge and Budget exist only in this file.
TypeRegistry& Registry() {
  static TypeRegistry registry = [] {
    TypeRegistry made;
    RegisterDataTypes(made);
    made.Register<Settings>();
    made.Register<Spinner>();
    made.Register<Gauge>();
    made.Register<Budget>();
    return made;
  }();
  return registry;
}

std::string Repeat(const std::string& text, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += text;
  return out;
}

// A template whose root has children `levels` deep (the root is level 1).
std::string DeepChildren(std::size_t levels) {
  // `levels` must be at least 1, since levels - 1 is unsigned and would wrap around at 0. For 3
  // the root is {"children": [{"children": [{}]}]}: two wrappers around one empty object.
  return R"({"type": "Template", "root": )" + Repeat(R"({"children": [)", levels - 1) + "{}" +
         Repeat("]}", levels - 1) + "}";
}

// t0.json nests t1.json, which nests t2.json, ... t<count-1>.json, a plain template.
void WriteChain(const testsupport::ScratchFolder& folder, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    // The last file gets an empty root, which ends the chain. Doubled braces are how fmt writes a
    // single one. With a count of 66, loading t1.json nests t1 to t65, which is 65 templates and
    // one more than the limit of 64; t2.json nests exactly 64.
    const std::string root = i + 1 < count ? fmt::format(R"({{"template": "t{}.json"}})", i + 1) : "{}";
    folder.Write(fmt::format("t{}.json", i), R"({"type": "Template", "root": )" + root + "}");
  }
}

// Turns the outcome into text, so a load that should have failed shows up as "loaded" beside the
// expected message. Only AssetError is caught; another exception type fails the test by escaping.
std::string LoadError(AssetDatabase& database, const std::string& path) {
  try {
    database.LoadObject(path);
  } catch (const AssetError& e) {
    return e.what();
  }
  return "loaded";
}

// `write` fills the scratch folder when the test runs, so big fixtures take no room in the source.
// `load` is the file to ask for, which need not be the first one written.
struct HostileCase {
  const char* label;
  std::function<void(const testsupport::ScratchFolder&)> write;
  const char* load;
  std::string expected;  // the whole message
};

class HostileDataTest : public testing::TestWithParam<HostileCase> {};

TEST_P(HostileDataTest, FailsWithTheLimitOrTheValueNamedWithFileAndPath) {
  testsupport::ScratchFolder folder;
  GetParam().write(folder);
  AssetDatabase database(folder.Path(), Registry());
  EXPECT_EQ(LoadError(database, GetParam().load), GetParam().expected);
  // This includes valid files read on the way: in copy_too_deep, deep.json has 255 levels and is
  // within the limit, yet it must not stay loaded once a.json fails.
  EXPECT_EQ(database.LoadedCount(), 0u) << "nothing of a failed load stays";
}

// The map is captured by value because the returned function runs later, in the test, when the
// argument is gone. Files are written in the order of their paths, not in the order a case lists
// them.
auto Files(std::map<std::string, std::string> files) {
  return [files](const testsupport::ScratchFolder& folder) {
    for (const auto& [path, text] : files) folder.Write(path, text);
  };
}

// Long paths are shortened in messages: the first four and the last four steps stay, and " ... "
// stands for those between.
const std::string kDeepPath =
    "root.children[0].children[0].children[0].children[0] ... .children[0].children[0].children[0].children[0]";

// Reported columns point at the last character of the offending token: in duplicate_top_key the
// second "type" fills columns 34 to 39. In values_too_deep the lists start at column 33 and the
// object around them is level 1, so the 1024th '[' is level 1025, at column 32 + 1024 = 1056. In
// copy_too_deep the copy's root takes level 3 itself, so 255 levels end at 3 + 255 - 1 = 257. In
// override_breaks_a_nested_value the first override passes and the second is named, with `highest`
// still 5 from gauge.json.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostileDataTest,
    testing::Values(
        HostileCase{"duplicate_key",
                    Files({{"a.json", "{\"type\": \"Template\",\n \"root\": {\"name\": \"a\",\n  \"name\": \"b\"}}"}}),
                    "a.json", "AssetDatabase::Load(): a.json: root.name: duplicate key 'name' (line 3, column 8)"},
        HostileCase{"duplicate_top_key", Files({{"a.json", R"({"type": "Settings", "level": 1, "type": "Settings"})"}}),
                    "a.json", "AssetDatabase::Load(): a.json: type: duplicate key 'type' (line 1, column 39)"},
        HostileCase{"number_overflow", Files({{"a.json", R"({"type": "Settings", "tunings": [{"scale": -1e999}]})"}}),
                    "a.json",
                    "AssetDatabase::Load(): a.json: tunings[0].scale: the number -1e999 is too large (line 1, column "
                    "49)"},
        HostileCase{
            "values_too_deep",
            Files({{"a.json", R"({"type": "Settings", "tunings": )" + Repeat("[", 2000) + Repeat("]", 2000) + "}"}}),
            "a.json",
            "AssetDatabase::Load(): a.json: tunings[0][0][0][0][0][0][0] ... [0][0][0][0][0][0][0][0]: values "
            "nest more than 1024 levels deep (line 1, column 1056)"},
        HostileCase{"children_too_deep", Files({{"a.json", DeepChildren(300)}}), "a.json",
                    "AssetDatabase::Load(): a.json: " + kDeepPath + ": objects nest more than 256 levels deep"},
        HostileCase{"copy_too_deep",
                    Files({{"deep.json", DeepChildren(255)},
                           {"a.json", R"({"type": "Template", "root": {"children": [{"children": [
                                         {"template": "deep.json"}]}]}})"}}),
                    "a.json",
                    "AssetDatabase::Load(): a.json: root.children[0].children[0]: 'template': objects nest more than "
                    "256 levels deep here: a copy of deep.json (255 levels) at level 3 makes 257"},
        HostileCase{"templates_too_deep", [](const testsupport::ScratchFolder& folder) { WriteChain(folder, 66); },
                    "t1.json",
                    "AssetDatabase::Load(): t1.json: root: 'template': templates nest more than 64 levels deep here: "
                    "t1.json -> t2.json -> t3.json -> t4.json -> t5.json -> t6.json -> t7.json -> t8.json -> ... (49 "
                    "more) -> t58.json -> t59.json -> t60.json -> t61.json -> t62.json -> t63.json -> t64.json -> "
                    "t65.json"},
        HostileCase{"too_many_objects",
                    [](const testsupport::ScratchFolder& folder) {
                      // t0 holds 11 objects, t(k) ten copies of t(k-1) under its root: t5 holds 1,111,111.
                      folder.Write("t0.json",
                                   R"({"type": "Template", "root": {"children": [)" + Repeat("{}, ", 9) + "{}]}}");
                      // Each step multiplies by ten and adds the root: 11, 111, 1111, 11111,
                      // 111111, 1111111. So t4 is still under the limit and t5 is the first file
                      // over it, with six small files on disk.
                      for (int k = 1; k <= 5; ++k) {
                        const std::string child = fmt::format(R"({{"template": "t{}.json"}})", k - 1);
                        // Nine copies with a comma and one without make ten, as JSON allows no
                        // comma after the last.
                        folder.Write(fmt::format("t{}.json", k), R"({"type": "Template", "root": {"children": [)" +
                                                                     Repeat(child + ", ", 9) + child + "]}}");
                      }
                    },
                    "t5.json", "AssetDatabase::Load(): t5.json: a copy would hold 1111111 objects, more than 1000000"},
        HostileCase{"value_check", Files({{"a.json", R"({"type": "Template", "root": {"children": [{"components": [
                               {"type": "Gauge", "step": 0, "lowest": 2}]}]}})"}}),
                    "a.json",
                    "AssetDatabase::Load(): a.json: root.children[0].components[0]: field 'step': 0 is not a step > "
                    "0\n"
                    "AssetDatabase::Load(): a.json: root.children[0].components[0]: field 'highest': 1 is below 2"},
        HostileCase{"override_breaks_a_nested_value",
                    Files({{"gauge.json", R"({"type": "Template", "root": {"children": [{"name": "Dial",
                               "components": [{"type": "Gauge", "lowest": 1, "highest": 5}]}]}})"},
                           {"a.json", R"({"type": "Template", "root": {"template": "gauge.json", "overrides": [
                               {"object": "Dial", "type": "Gauge", "step": 2},
                               {"object": "Dial", "type": "Gauge", "lowest": 9}]}})"}}),
                    "a.json", "AssetDatabase::Load(): a.json: root.overrides[1]: field 'highest': 5 is below 9"},
        HostileCase{"data_asset_check", Files({{"a.json", R"({"type": "Budget", "coins": -3})"}}), "a.json",
                    "AssetDatabase::Load(): a.json: field 'coins': -3 coins"},
        HostileCase{"reference_chain_too_long",
                    [](const testsupport::ScratchFolder& folder) {
                      // s0 to s99 each point to the next file and s100, written below, ends the
                      // chain. Each file is well formed, so the length of the chain is what fails.
                      // The message for s0.json names just its direct neighbour s1.json and not
                      // the place further down.
                      for (int i = 0; i < 100; ++i) {
                        folder.Write(fmt::format("s{}.json", i),
                                     fmt::format(R"({{"type": "Settings", "next": {{"asset": "s{}.json"}}}})", i + 1));
                      }
                      folder.Write("s100.json", R"({"type": "Settings"})");
                    },
                    "s0.json", "AssetDatabase::Load(): s0.json: field 'next': s1.json failed to load"}),
    [](const testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.label); });

// Counterpart to the cases above: the largest accepted sizes must load, so a limit that is off by
// one fails either here or there.
TEST(HostileDataTest, TheLimitsAreInclusive) {
  testsupport::ScratchFolder folder;
  WriteChain(folder, 66);
  folder.Write("deep.json", DeepChildren(AssetDatabase::kMaxObjectDepth));
  AssetDatabase database(folder.Path(), Registry());
  // t2 to t65 are 64 files, and the depth counts the loaded template itself.
  const auto& chain = database.Load<Template>("t2.json");
  EXPECT_EQ(chain->NestingDepth(), AssetDatabase::kMaxTemplateNesting);
  EXPECT_EQ(database.Load<Template>("deep.json")->ObjectDepth(), AssetDatabase::kMaxObjectDepth);
  // 1023 lists inside the document's object.
  EXPECT_NO_THROW(JsonReader::Parse(R"({"a": )" + Repeat("[", 1023) + Repeat("]", 1023) + "}"));
}

TEST(HostileDataTest, AFailureIsRememberedAndEachFileIncludingItNamesItInOneLine) {
  testsupport::ScratchFolder folder;
  // Two faults in one file: an unknown member and a layer out of range. The files below include or
  // refer to it and have no fault of their own.
  folder.Write("broken.json", R"({"type": "Template", "root": {"nme": "x", "layer": 99}})");
  for (int i = 0; i < 3; ++i) {
    folder.Write(fmt::format("user{}.json", i), R"({"type": "Template", "root": {"template": "broken.json"}})");
  }
  folder.Write("settings.json", R"({"type": "Settings", "segment": {"asset": "broken.json"}})");
  AssetDatabase database(folder.Path(), Registry());
  std::vector<std::string> problems;
  AssetValidator::ValidateAll(database, [&](const std::string& problem) { problems.push_back(problem); });
  // broken.json reports both of its problems, and each file that uses it repeats just the first.
  // The order is not that of the text: 'nme' is written before 'layer' but is expected after it.
  EXPECT_EQ(problems, (std::vector<std::string>{
                          "AssetDatabase::Load(): broken.json: root: 'layer': layer 99 is not in 0..31",
                          "AssetDatabase::Load(): broken.json: root: unknown member 'nme'",
                          "AssetDatabase::Load(): settings.json: field 'segment': broken.json: root: 'layer': layer 99 "
                          "is not in 0..31",
                          "AssetDatabase::Load(): user0.json: root: 'template': broken.json: root: 'layer': layer 99 "
                          "is not in 0..31",
                          "AssetDatabase::Load(): user1.json: root: 'template': broken.json: root: 'layer': layer 99 "
                          "is not in 0..31",
                          "AssetDatabase::Load(): user2.json: root: 'template': broken.json: root: 'layer': layer 99 "
                          "is not in 0..31"}));
  // Remembered, not read again: mending the file changes nothing until the folder is set anew.
  folder.Write("broken.json", R"({"type": "Template", "root": {}})");
  EXPECT_EQ(
      LoadError(database, "user0.json"),
      "AssetDatabase::Load(): user0.json: root: 'template': broken.json: root: 'layer': layer 99 is not in 0..31");
  // Setting the same path again is enough to drop the remembered failure, so the mended file is
  // read.
  database.SetRoot(folder.Path());
  EXPECT_NO_THROW(database.LoadObject("user0.json"));
}

// Each file has its own unknown member, and all but the last also nest a template that fails.
// Still one problem per file is expected, so the report grows with the number of files and not
// with the length of the chain below each one.
TEST(HostileDataTest, AChainOfBrokenTemplatesTellsEachFileOnceInShortLines) {
  testsupport::ScratchFolder folder;
  // Must be a constant expression: std::size_t{kCount} below would otherwise be a narrowing
  // conversion from int and not compile.
  constexpr int kCount = 2000;
  for (int i = 0; i < kCount; ++i) {
    const std::string root =
        i + 1 < kCount ? fmt::format(R"({{"template": "t{}.json", "bogus": 1}})", i + 1) : R"({"bogus": 1})";
    folder.Write(fmt::format("t{}.json", i), R"({"type": "Template", "root": )" + root + "}");
  }
  AssetDatabase database(folder.Path(), Registry());
  std::vector<std::string> problems;
  const auto result =
      AssetValidator::ValidateAll(database, [&](const std::string& problem) { problems.push_back(problem); });
  EXPECT_EQ(result.badFiles, std::size_t{kCount});
  ASSERT_EQ(problems.size(), std::size_t{kCount});
  // Bounds the line length: a message that quoted the whole chain below its file would run far
  // past this for the first files.
  for (const std::string& problem : problems) EXPECT_LT(problem.size(), 120u) << problem;
  // t1999.json is at fault by itself, so its user quotes the actual problem.
  EXPECT_EQ(LoadError(database, "t1998.json"),
            "AssetDatabase::Load(): t1998.json: root: 'template': t1999.json: root: unknown member 'bogus'");
  // t6.json failed because of yet another file, so t5.json says only that it failed to load. This
  // cut keeps messages short at any distance from the cause.
  EXPECT_EQ(LoadError(database, "t5.json"), "AssetDatabase::Load(): t5.json: root: 'template': t6.json failed to load");
}

// No file here is faulty in itself. The validator must fail the files that nest too much and still
// load the ones nearer the end of the chain.
TEST(HostileDataTest, ALongValidChainFailsOnlyWhereItIsTooDeep) {
  testsupport::ScratchFolder folder;
  constexpr std::size_t kCount = 300;
  WriteChain(folder, kCount);
  AssetDatabase database(folder.Path(), Registry());
  AssetValidator::Result result;
  std::vector<std::string> problems;
  result = AssetValidator::ValidateAll(database, [&](const std::string& problem) { problems.push_back(problem); });
  // t(n) nests kCount - n templates, itself counted: more than 64 for t0 ... t235.
  const std::size_t tooDeep = kCount - AssetDatabase::kMaxTemplateNesting;
  // 300 - 64 = 236 files fail, t0 to t235. For example, t235 nests 300 - 235 = 65 templates.
  EXPECT_EQ(result.badFiles, tooDeep);
  EXPECT_EQ(problems.size(), tooDeep);
  // t236 nests exactly 64 and is the first good file; it stays loaded although the files that lead
  // to it failed.
  EXPECT_TRUE(database.IsLoaded(fmt::format("t{}.json", tooDeep)));
  // The depth is not mentioned here, because t1.json is too deep as well and its failure is all
  // that t0.json reports.
  EXPECT_EQ(LoadError(database, "t0.json"), "AssetDatabase::Load(): t0.json: root: 'template': t1.json failed to load");
}

}  // namespace
}  // namespace datatest
