#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "engine/data/PreferenceStore.h"
#include "tests/engine/data/DataTestTypes.h"
#include "tests/support/AllocationCounter.h"

namespace datatest {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream stream(path);
  std::ostringstream text;
  text << stream.rdbuf();
  return text.str();
}

std::vector<fs::path> FilesIn(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path().filename());
  std::sort(files.begin(), files.end());
  return files;
}

class PreferenceStoreTest : public testing::Test {
 protected:
  PreferenceStore::Reporter Collect() {
    return [this](const std::string& message) { reports.push_back(message); };
  }

  ScratchFolder folder;
  fs::path file = folder.Path() / "prefs.json";
  std::vector<std::string> reports;
};

TEST_F(PreferenceStoreTest, ValuesSurviveAReopenWithTheirKinds) {
  {
    PreferenceStore store(file, Collect());
    store.SetInt("level", 12);
    store.SetFloat("viewDistance", 0.1f);
    store.SetFloat("odd", std::numeric_limits<float>::quiet_NaN());
    store.SetString("cameraOffset", "1|2.5|-3");
    store.SetString("gone", "x");
    store.DeleteKey("gone");
    EXPECT_TRUE(store.HasUnsavedChanges());
  }  // saved at exit
  EXPECT_NE(ReadFile(file).find("\"float\": 0.1\n"), std::string::npos) << "the shortest form:\n" << ReadFile(file);

  PreferenceStore store(file, Collect());
  EXPECT_EQ(store.GetInt("level"), 12);
  EXPECT_EQ(store.GetFloat("viewDistance"), 0.1f);
  EXPECT_TRUE(std::isnan(store.GetFloat("odd")));
  EXPECT_EQ(store.GetString("cameraOffset"), "1|2.5|-3");
  EXPECT_FALSE(store.HasKey("gone"));
  EXPECT_EQ(store.GetInt("missing", 7), 7);
  EXPECT_EQ(store.GetFloat("level", 1.5f), 1.5f) << "another kind reads as missing";
  EXPECT_EQ(store.GetString("level", "d"), "d");
  EXPECT_FALSE(store.HasUnsavedChanges());
  EXPECT_TRUE(reports.empty());
}

TEST_F(PreferenceStoreTest, AChildKilledBetweenWriteAndRenameLeavesTheOldFileIntact) {
  {
    PreferenceStore store(file, Collect());
    store.SetInt("level", 1);
  }
  const std::string before = ReadFile(file);

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    PreferenceStore store(file, [](const std::string&) {});
    store.SetInt("level", 2);
    store.SetString("name", std::string(100000, 'x'));
    store.SetBeforeRenameHook([](const fs::path&) { kill(getpid(), SIGKILL); });
    store.Save();
    _exit(0);  // not reached
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

  EXPECT_EQ(ReadFile(file), before);
  PreferenceStore store(file, Collect());
  EXPECT_EQ(store.GetInt("level"), 1);
  EXPECT_FALSE(store.HasKey("name"));
  EXPECT_TRUE(reports.empty());
}

TEST_F(PreferenceStoreTest, ACorruptFileIsKeptAsideAndTheStoreStartsFromDefaults) {
  const std::string garbage = "{\"level\": {\"int\": 3}, oops";
  std::ofstream(file) << garbage;
  PreferenceStore store(file, Collect());
  EXPECT_EQ(store.GetInt("level", -1), -1);
  EXPECT_FALSE(store.HasKey("level"));
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_TRUE(reports[0].starts_with("PreferenceStore: " + file.string() +
                                     ": cannot be parsed (parse error at line 1, column 23: "))
      << reports[0];

  const auto files = FilesIn(folder.Path());
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(files[0].string().starts_with("prefs.json.corrupt-")) << files[0];
  EXPECT_NE(reports[0].find("kept it as " + (folder.Path() / files[0]).string()), std::string::npos) << reports[0];
  EXPECT_EQ(ReadFile(folder.Path() / files[0]), garbage) << "nothing of it is lost";

  store.SetInt("level", 4);
  EXPECT_TRUE(store.Save());
  EXPECT_EQ(PreferenceStore(file).GetInt("level"), 4);
  EXPECT_EQ(ReadFile(folder.Path() / files[0]), garbage);
}

TEST_F(PreferenceStoreTest, WellFormedJsonOfTheWrongShapeIsCorruptToo) {
  for (const char* text : {"[1, 2]", "{\"a\": 3}", "{\"a\": {\"int\": 1.5}}", "{\"a\": {\"int\": 1, \"float\": 2}}",
                           "{\"a\": {\"float\": 1e300}}", "{\"a\": {\"int\": 3000000000}}"}) {
    ScratchFolder scratch;
    const fs::path path = scratch.Path() / "p.json";
    std::ofstream(path) << text;
    std::vector<std::string> seen;
    PreferenceStore store(path, [&](const std::string& m) { seen.push_back(m); });
    EXPECT_EQ(seen.size(), 1u) << text;
    EXPECT_FALSE(store.HasKey("a")) << text;
    EXPECT_EQ(FilesIn(scratch.Path()).size(), 1u) << text;
  }
}

TEST_F(PreferenceStoreTest, AnUnwritableFolderIsReportedOnceAndTheValuesStayInMemory) {
  std::ofstream(folder.Path() / "blocker") << "a file where the folder should be";
  const fs::path unwritable = folder.Path() / "blocker" / "prefs.json";
  PreferenceStore store(unwritable, Collect());
  store.SetInt("level", 5);
  EXPECT_FALSE(store.Save());
  store.SetInt("level", 6);
  EXPECT_FALSE(store.Save());
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], "PreferenceStore::Save(): " + unwritable.string() +
                            ": cannot write (Not a directory); the game goes on with the values in memory");
  EXPECT_EQ(store.GetInt("level"), 6);
  EXPECT_TRUE(store.HasUnsavedChanges());
}

TEST_F(PreferenceStoreTest, AStoreMayOutliveTheEngineItWasAttachedTo) {
  {
    PreferenceStore store(file, Collect());
    {
      Engine engine;
      store.AttachTo(engine);
      store.SetInt("level", 1);
      engine.RunFrame(0.02);
    }
    store.SetInt("level", 2);
    store.Detach();  // nothing to take off: the engine went first
    store.AttachTo(*std::make_unique<Engine>());
  }  // saved at exit, without touching the engines that are gone
  EXPECT_EQ(PreferenceStore(file).GetInt("level"), 2);
  EXPECT_TRUE(reports.empty());
}

TEST_F(PreferenceStoreTest, TextThatIsNotUtf8IsRefusedAndTheRestStillSaves) {
  {
    PreferenceStore store(file, Collect());
    store.SetString("name", "Ana");
    EXPECT_TRUE(store.Save());
    try {
      store.SetString("name", "Jos\xE9");
      FAIL() << "stored";
    } catch (const FormatError& e) {
      EXPECT_STREQ(e.what(), "PreferenceStore::SetString(): the value for 'name' is not UTF-8 text");
    }
    EXPECT_THROW(store.SetInt("bad\xFFkey", 1), FormatError);
    EXPECT_EQ(store.GetString("name"), "Ana");
    EXPECT_FALSE(store.HasKey("bad\xFFkey"));
    store.SetInt("level", 3);
    {
      testsupport::AllocationScope allocations;
      store.SetInt("level", 4);
      EXPECT_EQ(allocations.Count(), 0u) << "a key already held is not checked again";
    }
  }  // saved at exit
  PreferenceStore store(file, Collect());
  EXPECT_EQ(store.GetString("name"), "Ana");
  EXPECT_EQ(store.GetInt("level"), 4);
  EXPECT_TRUE(reports.empty());
}

TEST_F(PreferenceStoreTest, WritesAtTheEndOfAFrameThatChangedSomethingAndOnlyThen) {
  Engine engine;
  PreferenceStore store(file, Collect());
  int writes = 0;
  store.SetBeforeRenameHook([&](const fs::path& temporary) {
    ++writes;
    EXPECT_EQ(temporary.parent_path(), file.parent_path()) << "the temporary file sits beside the file";
  });
  store.AttachTo(engine);
  engine.RunFrame(0.02);
  EXPECT_EQ(writes, 0);
  store.SetInt("level", 3);
  store.SetInt("level", 4);
  engine.RunFrame(0.02);
  EXPECT_EQ(writes, 1) << "once per frame, whatever the number of changes";
  EXPECT_EQ(PreferenceStore(file).GetInt("level"), 4);
  store.SetInt("level", 4);  // the same value changes nothing
  {
    testsupport::AllocationScope allocations;
    engine.RunFrame(0.02);
    engine.RunFrame(0.02);
    EXPECT_EQ(allocations.Count(), 0u) << "frames without changes cost nothing";
  }
  EXPECT_EQ(writes, 1);
  store.Detach();
  store.SetInt("level", 8);
  engine.RunFrame(0.02);
  EXPECT_EQ(writes, 1);
  EXPECT_EQ(FilesIn(folder.Path()), std::vector<fs::path>{"prefs.json"}) << "no temporary file stays behind";
}

}  // namespace
}  // namespace datatest
