/*
 * Checks that preferences written to a JSON file come back unchanged, and how the store copes with
 * a damaged file, a failed write or a process killed during a save. A typical test opens a store
 * on a file in a scratch folder, changes it and saves through Save(), the end of an engine frame
 * or the destructor, then opens a second store on the same path to see what reached the disk.
 * Braces around a store therefore matter, because closing them triggers the save. The fixture
 * gathers the store's messages, so a test can also require that none was sent.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>

#include "engine/data/PreferenceStore.h"
#include "tests/engine/data/DataTestTypes.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/ScratchFolder.h"

namespace datatest {
namespace {

namespace fs = std::filesystem;

// Reads through the stream buffer, so line breaks and spaces survive and two results can be
// compared exactly. A file that cannot be opened gives empty text, not an error.
std::string ReadFile(const fs::path& path) {
  std::ifstream stream(path);
  std::ostringstream text;
  text << stream.rdbuf();
  return text.str();
}

// Returns bare file names, so callers join them to the folder again before opening one. They are
// sorted because directory_iterator promises no order and the tests compare whole lists or pick by
// index.
std::vector<fs::path> FilesIn(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path().filename());
  std::sort(files.begin(), files.end());
  return files;
}

class PreferenceStoreTest : public testing::Test {
 protected:
  // The reporter holds a pointer to the fixture, so a store that uses it must not outlive the
  // test. Stores opened one after the other in a test add to the same list.
  PreferenceStore::Reporter Collect() {
    return [this](const std::string& message) { reports.push_back(message); };
  }

  testsupport::ScratchFolder folder;
  // Built from folder.Path(), so it has to stay declared after folder: members are initialised in
  // declaration order.
  fs::path file = folder.Path() / "prefs.json";
  std::vector<std::string> reports;
};

TEST_F(PreferenceStoreTest, ValuesSurviveAReopenWithTheirKinds) {
  {
    PreferenceStore store(file, Collect());
    store.SetInt("level", 12);
    store.SetFloat("viewDistance", 0.1f);
    // JSON has no literal for NaN, so this value needs a form of its own in the file. It is read
    // back with isnan because NaN compares unequal to itself.
    store.SetFloat("odd", std::numeric_limits<float>::quiet_NaN());
    store.SetString("cameraOffset", "1|2.5|-3");
    store.SetString("gone", "x");
    store.DeleteKey("gone");
    EXPECT_TRUE(store.HasUnsavedChanges());
  }  // saved at exit
  // The line break in the pattern ends the number. Widened to double, 0.1f would print as
  // 0.10000000149011612 and not match.
  EXPECT_NE(ReadFile(file).find("\"float\": 0.1\n"), std::string::npos) << "the shortest form:\n" << ReadFile(file);

  PreferenceStore store(file, Collect());
  EXPECT_EQ(store.GetInt("level"), 12);
  EXPECT_EQ(store.GetFloat("viewDistance"), 0.1f);
  EXPECT_TRUE(std::isnan(store.GetFloat("odd")));
  EXPECT_EQ(store.GetString("cameraOffset"), "1|2.5|-3");
  EXPECT_FALSE(store.HasKey("gone"));
  EXPECT_EQ(store.GetInt("missing", 7), 7);
  // "level" holds an int, so asking for a float or a string gives the caller's default and no
  // conversion: 1.5, not 12.
  EXPECT_EQ(store.GetFloat("level", 1.5f), 1.5f) << "another kind reads as missing";
  EXPECT_EQ(store.GetString("level", "d"), "d");
  EXPECT_FALSE(store.HasUnsavedChanges());
  EXPECT_TRUE(reports.empty());
}

// A save writes a temporary file and then renames it over the real one. The child process dies
// between these two steps, and the parent checks that the old file still has its exact bytes.
TEST_F(PreferenceStoreTest, AChildKilledBetweenWriteAndRenameLeavesTheOldFileIntact) {
  {
    PreferenceStore store(file, Collect());
    store.SetInt("level", 1);
  }
  const std::string before = ReadFile(file);

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child has its own copy of the parent's memory, so messages collected there would be lost
    // to the parent; this reporter drops them.
    PreferenceStore store(file, [](const std::string&) {});
    store.SetInt("level", 2);
    store.SetString("name", std::string(100000, 'x'));
    // SIGKILL cannot be caught, so no destructor or cleanup runs in the child, much as in a power
    // cut or a forced quit.
    store.SetBeforeRenameHook([](const fs::path&) { kill(getpid(), SIGKILL); });
    store.Save();
    // Were the hook not called, _exit would end the child without running the rest of the test or
    // the exit handlers inherited from the parent. The parent would then fail on WIFSIGNALED.
    _exit(0);  // not reached
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

  EXPECT_EQ(ReadFile(file), before);
  // Counted before the next store is opened, because opening one removes the leftover.
  EXPECT_EQ(FilesIn(folder.Path()).size(), 2u) << "the killed save left its temporary file";
  PreferenceStore store(file, Collect());
  EXPECT_EQ(store.GetInt("level"), 1);
  EXPECT_FALSE(store.HasKey("name"));
  EXPECT_TRUE(reports.empty());
  EXPECT_EQ(FilesIn(folder.Path()), std::vector<fs::path>{"prefs.json"}) << "removed at the next start";
}

TEST_F(PreferenceStoreTest, ACorruptFileIsKeptAsideAndTheStoreStartsFromDefaults) {
  // The entry for "level" is complete, yet it is not kept: after a syntax error the whole text
  // counts as unreadable. Column 23 in the message is the first letter of "oops".
  const std::string garbage = "{\"level\": {\"int\": 3}, oops";
  // The unnamed stream closes at the end of this statement, so the text is on disk before the
  // store opens the file.
  std::ofstream(file) << garbage;
  PreferenceStore store(file, Collect());
  EXPECT_EQ(store.GetInt("level", -1), -1);
  EXPECT_FALSE(store.HasKey("level"));
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_TRUE(reports[0].starts_with("PreferenceStore: " + file.string() +
                                     ": cannot be parsed (parse error at line 1, column 23: "))
      << reports[0];

  const auto files = FilesIn(folder.Path());
  // One file means the damaged one was moved, not copied, and no new preferences file was made
  // before the first save.
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(files[0].string().starts_with("prefs.json.corrupt-")) << files[0];
  EXPECT_NE(reports[0].find("kept it as " + (folder.Path() / files[0]).string()), std::string::npos) << reports[0];
  EXPECT_EQ(ReadFile(folder.Path() / files[0]), garbage) << "nothing of it is lost";

  store.SetInt("level", 4);
  EXPECT_TRUE(store.Save());
  EXPECT_EQ(PreferenceStore(file).GetInt("level"), 4);
  EXPECT_EQ(ReadFile(folder.Path() / files[0]), garbage);
}

// These texts parse as JSON but break the store's own rules: the root and each entry must be
// objects, an entry has exactly one kind, and numbers must fit. For instance 1e300 is beyond the
// float maximum of about 3.4e38, and 3000000000 is above 2147483647.
TEST_F(PreferenceStoreTest, WellFormedJsonOfTheWrongShapeIsCorruptToo) {
  for (const char* text : {"[1, 2]", "{\"a\": 3}", "{\"a\": {\"int\": 1.5}}", "{\"a\": {\"int\": 1, \"float\": 2}}",
                           "{\"a\": {\"float\": 1e300}}", "{\"a\": {\"int\": 3000000000}}"}) {
    testsupport::ScratchFolder scratch;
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
  // A regular file stands where a folder is needed, so the system answers "Not a directory" even
  // to root, whom permission bits would not stop.
  std::ofstream(folder.Path() / "blocker") << "a file where the folder should be";
  const fs::path unwritable = folder.Path() / "blocker" / "prefs.json";
  PreferenceStore store(unwritable, Collect());
  store.SetInt("level", 5);
  EXPECT_FALSE(store.Save());
  // A new change before the second Save() shows that a repeated failure stays quiet even when
  // there is something new to write.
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
      // The engine is destroyed at the end of this block while the store is still attached to it.
      Engine engine;
      store.AttachTo(engine);
      store.SetInt("level", 1);
      engine.RunFrame(0.02);
    }
    store.SetInt("level", 2);
    store.Detach();  // nothing to take off: the engine went first
    // The temporary engine dies at the end of this statement, so the store's destructor runs while
    // its last engine no longer exists.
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
    // A plain try block is used because the exact message is checked. FAIL() leaves the test if
    // nothing is thrown.
    try {
      // The byte E9 opens a three-byte sequence in UTF-8, but the text ends right after it.
      store.SetString("name", "Jos\xE9");
      FAIL() << "stored";
    } catch (const FormatError& e) {
      EXPECT_STREQ(e.what(), "PreferenceStore::SetString(): the value for 'name' is not UTF-8 text");
    }
    // Keys are checked like values; the byte FF occurs nowhere in UTF-8. The refused calls must
    // leave the old value in place and add no key.
    EXPECT_THROW(store.SetInt("bad\xFFkey", 1), FormatError);
    EXPECT_EQ(store.GetString("name"), "Ana");
    EXPECT_FALSE(store.HasKey("bad\xFFkey"));
    // Puts the key in the store first, so that the counted call below only replaces a value.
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

// Counts saves through the hook that runs just before each rename. An attached store writes at the
// end of a frame only if a value really differs from the one held.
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
  // A second store reads the file while the first is still open, which proves that the frame
  // itself saved the value.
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
  // After Detach() a change stays in memory when frames run, so the count remains at 1.
  store.SetInt("level", 8);
  engine.RunFrame(0.02);
  EXPECT_EQ(writes, 1);
  EXPECT_EQ(FilesIn(folder.Path()), std::vector<fs::path>{"prefs.json"}) << "no temporary file stays behind";
}

// Text holding every byte value that UTF-8 allows: all of ASCII (NUL included), every two-byte character, and
// characters that start with each of the lead bytes E0-EF and F0-F4.
std::string EveryUtf8Byte() {
  std::string text;
  for (int c = 0; c < 0x80; ++c) text += static_cast<char>(c);
  // Starts at C2 because C0 and C1 could only begin overlong forms, which UTF-8 forbids.
  for (int lead = 0xC2; lead <= 0xDF; ++lead) {
    for (int next = 0x80; next <= 0xBF; ++next) text += {static_cast<char>(lead), static_cast<char>(next)};
  }
  for (int lead = 0xE1; lead <= 0xEF; ++lead) text += {static_cast<char>(lead), '\x80', '\xBF'};
  // E0 needs a second byte of at least A0, so it is kept out of the loop above; this is U+0800,
  // the first three-byte character.
  text += "\xE0\xA0\x80";
  for (int lead = 0xF1; lead <= 0xF3; ++lead) text += {static_cast<char>(lead), '\xBF', '\x80', '\x80'};
  // The first and last four-byte characters, U+10000 and U+10FFFF. F0 and F4 restrict their second
  // byte, unlike F1 to F3.
  text += "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF";
  return text;
}

TEST_F(PreferenceStoreTest, ExtremeValuesSaveAndLoadBackExactly) {
  using limits = std::numeric_limits<float>;
  const std::vector<std::pair<std::string, float>> floats{{"max", limits::max()},  {"lowest", limits::lowest()},
                                                          {"min", limits::min()},  {"denormMin", limits::denorm_min()},
                                                          {"negativeZero", -0.0f}, {"infinity", -limits::infinity()}};
  const std::string every = EveryUtf8Byte();
  {
    PreferenceStore store(file, Collect());
    for (const auto& [key, value] : floats) store.SetFloat(key, value);
    store.SetInt("intMax", std::numeric_limits<std::int32_t>::max());
    store.SetInt("intMin", std::numeric_limits<std::int32_t>::min());
    store.SetString("every", every);
    store.SetString(every, "as a key too");
    ASSERT_TRUE(store.Save());
  }
  PreferenceStore store(file, Collect());
  for (const auto& [key, value] : floats) {
    // Compares bits because -0.0f == 0.0f would hide a lost sign. The default 1.0f is none of the
    // stored values, so a missing key fails too.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(store.GetFloat(key, 1.0f)), std::bit_cast<std::uint32_t>(value)) << key;
  }
  EXPECT_EQ(store.GetInt("intMax"), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(store.GetInt("intMin"), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(store.GetString("every"), every);
  EXPECT_EQ(store.GetString(every), "as a key too");
  // The message is evaluated only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(reports.empty()) << reports.front();
}

// A locale with a decimal comma, made from the system's locale sources into a scratch folder (no root needed);
// empty when localedef or the sources are missing.
std::string MakeCommaLocale(const fs::path& folder) {
  const std::string command = "localedef -i de_DE -f UTF-8 '" + (folder / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return {};
  // Tells the C library to look for locales in the scratch folder, for the whole process.
  setenv("LOCPATH", folder.c_str(), 1);
  return "de_DE.UTF-8";
}

TEST_F(PreferenceStoreTest, FloatTextDoesNotDependOnTheCLocale) {
  testsupport::ScratchFolder locales;
  const std::string locale = MakeCommaLocale(locales.Path());
  if (locale.empty() || !std::setlocale(LC_ALL, locale.c_str())) GTEST_SKIP() << "no locale with a decimal comma";
  // The locale belongs to the process, so without this the tests that follow would run with a
  // decimal comma. It is declared after the scratch folder and so runs before that folder is
  // deleted.
  struct Restore {
    ~Restore() {
      std::setlocale(LC_ALL, "C");
      unsetenv("LOCPATH");
    }
  } restore;
  // Proves that the comma is in force; otherwise the checks below would pass without testing
  // anything.
  ASSERT_STREQ(std::localeconv()->decimal_point, ",");
  {
    PreferenceStore store(file, Collect());
    store.SetFloat("volume", 0.5f);
    store.SetFloat("max", std::numeric_limits<float>::max());
  }
  EXPECT_NE(ReadFile(file).find("\"float\": 0.5\n"), std::string::npos) << ReadFile(file);
  PreferenceStore store(file, Collect());
  EXPECT_EQ(store.GetFloat("volume"), 0.5f);
  EXPECT_EQ(store.GetFloat("max"), std::numeric_limits<float>::max());
  EXPECT_TRUE(reports.empty()) << reports.front();
}

// Unlike a syntax error, a malformed entry does not cost its neighbours. Of five entries three
// load, the original is kept under another name, and a cleaned file takes its place.
TEST_F(PreferenceStoreTest, MalformedEntriesCostOnlyThemselvesAndTheFileIsKeptAsideOnce) {
  const std::string original = R"({
  "level": {"int": 3},
  "volume": {"float": 0.25},
  "coins": {"int": 18446744073709551615},
  "vibrate": {"bool": true},
  "name": {"string": "Ana"}
}
)";
  std::ofstream(file) << original;
  {
    PreferenceStore store(file, Collect());
    EXPECT_EQ(store.GetInt("level"), 3);
    EXPECT_EQ(store.GetFloat("volume"), 0.25f);
    EXPECT_EQ(store.GetString("name"), "Ana");
    // The number is 2^64 - 1, whose low 32 bits read as -1. The default -7 tells a refused entry
    // from a wrapped one.
    EXPECT_EQ(store.GetInt("coins", -7), -7) << "not wrapped to -1";
    EXPECT_FALSE(store.HasKey("vibrate"));
    EXPECT_FALSE(store.HasUnsavedChanges()) << "the good entries are written back at once";
  }
  const auto files = FilesIn(folder.Path());
  ASSERT_EQ(files.size(), 2u);
  // "prefs.json" is a prefix of the other name and sorts first, so index 1 is the file kept aside.
  const fs::path aside = folder.Path() / files[1];
  EXPECT_TRUE(files[1].string().starts_with("prefs.json.corrupt-")) << files[1];
  EXPECT_EQ(ReadFile(aside), original) << "kept as it was";
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], "PreferenceStore: " + file.string() +
                            R"(: left out 2 malformed entries ("coins": "int" 18446744073709551615 is outside the )"
                            R"(32-bit range; "vibrate": unknown kind "bool"); kept the file as it was as )" +
                            aside.string() + " and loaded the other 3");

  // This store reads the cleaned file, so it adds no message and no second copy.
  PreferenceStore again(file, Collect());
  EXPECT_EQ(again.GetInt("level"), 3);
  EXPECT_EQ(again.GetString("name"), "Ana");
  EXPECT_EQ(reports.size(), 1u) << "kept aside once";
  EXPECT_EQ(FilesIn(folder.Path()).size(), 2u);
}

TEST_F(PreferenceStoreTest, ASaveLargerThanAPreferenceFileMayBeFailsAndKeepsTheValues) {
  PreferenceStore store(file, Collect());
  store.SetInt("level", 2);
  ASSERT_TRUE(store.Save());
  // The value alone takes up the whole limit; its key and the JSON around it push the file over.
  store.SetString("huge", std::string(PreferenceStore::kMaxFileBytes, 'x'));
  EXPECT_FALSE(store.Save());
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].find("cannot write (the preferences take "), std::string::npos) << reports[0];
  EXPECT_EQ(store.GetString("huge").size(), PreferenceStore::kMaxFileBytes);
  // The failed save must not block later ones: once the large value is gone, the rest is written.
  store.DeleteKey("huge");
  EXPECT_TRUE(store.Save());
  EXPECT_EQ(PreferenceStore(file).GetInt("level"), 2);
}

}  // namespace
}  // namespace datatest
