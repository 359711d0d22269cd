/*
 * Exercises the preference store against real files, links, devices, pipes and sockets at its
 * path. Each test prepares the path, opens a store with a callback that receives its reports, and
 * then compares the exact messages and the folder's contents with what is expected. A store may
 * also write when it is destroyed, so several tests close it in an inner scope before they look at
 * the disk. What cannot be a preference file stays untouched, while an oversized regular file is
 * moved aside and the path becomes usable again.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

#include "engine/data/PreferenceStore.h"
#include "tests/engine/data/DataTestTypes.h"
#include "tests/support/ScratchFolder.h"

// What the preference store does with what it finds on disk at its path.
namespace datatest {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes unchanged. A file that cannot be opened gives an empty string.
std::string ReadFile(const fs::path& path) {
  std::ifstream stream(path, std::ios::binary);
  std::ostringstream text;
  text << stream.rdbuf();
  return text.str();
}

// Returns bare names, sorted because directory iteration has no defined order; the tests compare
// whole lists.
std::vector<fs::path> FilesIn(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path().filename());
  std::sort(files.begin(), files.end());
  return files;
}

// Enough to tell whether a path still holds the same node: the mode includes the file type, and
// the inode changes if the node is replaced by another beside it.
struct Identity {
  mode_t mode = 0;
  ino_t inode = 0;
  dev_t device = 0;  // of a device node: which device it stands for
  bool operator==(const Identity&) const = default;
};

Identity IdentityOf(const fs::path& path) {
  struct stat info {};
  // lstat does not follow links, so for a link this describes the link itself and a replaced link
  // is noticed. A failed call gives all zeros.
  if (lstat(path.c_str(), &info) != 0) return {};
  return {info.st_mode, info.st_ino, info.st_rdev};
}

// Makes something that is not a regular file at `path`; false when this machine does not allow it.
using Maker = bool (*)(const fs::path& path);

struct NotAFileCase {
  // Becomes part of the test's name, so it keeps to letters, digits and underscores.
  const char* label;
  Maker make;
  const char* problem;  // what the report says it is
};

class PreferenceStoreNotAFileTest : public testing::TestWithParam<NotAFileCase> {};

// Whatever it is, it is reported by name, left exactly as it was, never read (a FIFO would block), never renamed
// or replaced, and the store runs with its values in memory.
TEST_P(PreferenceStoreNotAFileTest, IsRefusedByNameAndLeftAsItIs) {
  testsupport::ScratchFolder folder;
  const fs::path path = folder.Path() / "prefs.json";
  // Skips instead of failing, since making a device node, for one, needs rights the test run may
  // not have.
  if (!GetParam().make(path)) GTEST_SKIP() << "cannot make one here";
  const Identity before = IdentityOf(path);
  std::vector<std::string> reports;
  {
    // The callback appends to a vector declared outside the scope, so reports made during
    // destruction are caught too.
    PreferenceStore store(path, [&](const std::string& m) { reports.push_back(m); });
    store.SetInt("level", 3);
    EXPECT_EQ(store.GetInt("level"), 3);
    // The refused save adds no report of its own: exactly one is expected in total, the one made
    // when the store opened.
    EXPECT_FALSE(store.Save());
  }
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], "PreferenceStore: " + path.string() + ": " + GetParam().problem +
                            "; starting with no preferences, and they will not be saved this run");
  EXPECT_EQ(IdentityOf(path), before);
  EXPECT_EQ(FilesIn(folder.Path()), std::vector<fs::path>{"prefs.json"}) << "nothing kept aside or left behind";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PreferenceStoreNotAFileTest,
    testing::Values(NotAFileCase{"directory", [](const fs::path& p) { return fs::create_directory(p); },
                                 "is a directory, not a regular file"},
                    NotAFileCase{"fifo", [](const fs::path& p) { return mkfifo(p.c_str(), 0600) == 0; },
                                 "is a FIFO (named pipe), not a regular file"},
                    // The same device as /dev/null; making one needs root.
                    NotAFileCase{"character_device",
                                 [](const fs::path& p) { return mknod(p.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0; },
                                 "is a character device, not a regular file"},
                    NotAFileCase{"socket",
                                 [](const fs::path& p) {
                                   sockaddr_un address{};
                                   address.sun_family = AF_UNIX;
                                   // sun_path is a fixed array that must also hold the terminating
                                   // NUL, so a path exactly as long as the array is already too
                                   // long.
                                   if (p.string().size() >= sizeof address.sun_path) return false;
                                   std::strcpy(address.sun_path, p.c_str());
                                   const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
                                   const bool bound =
                                       bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
                                   // Closing the descriptor does not remove the socket's node,
                                   // which stays at the path for the store to find.
                                   close(fd);
                                   return bound;
                                 },
                                 "is a socket, not a regular file"},
                    NotAFileCase{"link_to_a_directory",
                                 [](const fs::path& p) {
                                   // The report describes what the link leads to, a directory,
                                   // while the identity check covers the link itself.
                                   fs::create_directory_symlink("/", p);
                                   return true;
                                 },
                                 "is a directory, not a regular file"},
                    NotAFileCase{"link_to_nothing",
                                 [](const fs::path& p) {
                                   // Even the folder in the target is missing, so the link leads
                                   // nowhere.
                                   fs::create_symlink("missing/prefs.json", p);
                                   return true;
                                 },
                                 "is a symbolic link that leads nowhere"}),
    [](const testing::TestParamInfo<NotAFileCase>& info) { return std::string(info.param.label); });

TEST(PreferenceStoreFileTest, DevNullIsRefusedAndNothingAppearsBesideIt) {
  const Identity before = IdentityOf("/dev/null");
  std::vector<std::string> reports;
  {
    // There is no call to Save here: the changed value is left for the destructor, which must not
    // write either.
    PreferenceStore store("/dev/null", [&](const std::string& m) { reports.push_back(m); });
    store.SetInt("level", 3);
  }
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0],
            "PreferenceStore: /dev/null: is a character device, not a regular file; starting with no preferences, "
            "and they will not be saved this run");
  EXPECT_EQ(IdentityOf("/dev/null"), before);
  for (const auto& entry : fs::directory_iterator("/dev")) {
    // Files kept aside or temporary ones would carry the name of the original plus a dot and a
    // suffix.
    EXPECT_FALSE(entry.path().filename().string().starts_with("null.")) << entry.path();
  }
}

TEST(PreferenceStoreFileTest, AFileFarLargerThanAnyPreferenceFileIsKeptAsideUnreadAndWhole) {
  testsupport::ScratchFolder folder;
  const fs::path path = folder.Path() / "prefs.json";
  // One byte over the limit, the smallest size that is refused.
  std::string bytes(PreferenceStore::kMaxFileBytes + 1, '\0');
  // The fixed seed gives the same bytes on each run. Arbitrary bytes would reveal any text
  // conversion on the way.
  std::mt19937 random(7);
  for (char& byte : bytes) byte = static_cast<char>(random());
  // The temporary stream closes at the end of this statement, so the bytes are on disk before the
  // store opens.
  std::ofstream(path, std::ios::binary) << bytes;

  // Declared before the store, so it still exists if the store reports during its destruction.
  std::vector<std::string> reports;
  PreferenceStore store(path, [&](const std::string& m) { reports.push_back(m); });
  EXPECT_FALSE(store.HasKey("level"));
  const auto files = FilesIn(folder.Path());
  // A single file means the original was renamed, not copied. Its new name is read from the folder
  // because the test does not know it beforehand.
  ASSERT_EQ(files.size(), 1u);
  const fs::path aside = folder.Path() / files[0];
  EXPECT_EQ(ReadFile(aside), bytes) << "byte for byte";
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], fmt::format("PreferenceStore: {}: is {} bytes, far more than a preference file holds (at most "
                                    "{}), so it was not read; kept it as {} and starting with no preferences",
                                    path.string(), bytes.size(), PreferenceStore::kMaxFileBytes, aside.string()));
  // Unlike a path held by a device or directory, this one is free again, so saving works and a new
  // store reads the value back.
  store.SetInt("level", 2);
  EXPECT_TRUE(store.Save());
  EXPECT_EQ(PreferenceStore(path).GetInt("level"), 2);
}

TEST(PreferenceStoreFileTest, OnlyTheTemporaryFilesOfInterruptedSavesAreRemoved) {
  testsupport::ScratchFolder folder;
  const fs::path path = folder.Path() / "prefs.json";
  std::ofstream(path) << R"({"level": {"int": 5}})";
  // Only the first two have the store's file name, the tmp mark and exactly six characters after
  // it. The others have five or seven characters, or belong to another file.
  for (const char* name : {"prefs.json.tmp-a1B2c3", "prefs.json.tmp-ZZZZZZ", "prefs.json.tmp-short",
                           "other.json.tmp-abcdef", "prefs.json.tmp-abcdefg"}) {
    std::ofstream(folder.Path() / name) << "{";
  }
  // The word folder has six letters, so the name fits the pattern and only being a directory keeps
  // it from removal.
  fs::create_directory(folder.Path() / "prefs.json.tmp-folder");
  // Any report fails the test: the clean-up is silent.
  PreferenceStore store(path, [](const std::string& m) { ADD_FAILURE() << m; });
  EXPECT_EQ(store.GetInt("level"), 5);
  EXPECT_EQ(FilesIn(folder.Path()),
            (std::vector<fs::path>{"other.json.tmp-abcdef", "prefs.json", "prefs.json.tmp-abcdefg",
                                   "prefs.json.tmp-folder", "prefs.json.tmp-short"}));
}

TEST(PreferenceStoreFileTest, ALinkToAFileStandsForThatFile) {
  testsupport::ScratchFolder folder;
  fs::create_directory(folder.Path() / "real");
  const fs::path target = folder.Path() / "real" / "prefs.json";
  const fs::path link = folder.Path() / "prefs.json";
  // The bad entry makes the store keep a copy aside, which shows in which folder such copies land.
  std::ofstream(target) << R"({"level": {"int": 5}, "bad": 1})";
  fs::create_symlink("real/prefs.json", link);
  {
    PreferenceStore store(link, [](const std::string&) {});
    EXPECT_EQ(store.GetInt("level"), 5);
    // Saved by the destructor at the end of the scope; the value must arrive in the target.
    store.SetInt("level", 6);
  }
  EXPECT_TRUE(fs::is_symlink(link)) << "the link stays a link";
  EXPECT_EQ(PreferenceStore(target).GetInt("level"), 6);
  // Only the link and the real folder: nothing was put beside the link.
  EXPECT_EQ(FilesIn(folder.Path()), (std::vector<fs::path>{"prefs.json", "real"}));
  EXPECT_EQ(FilesIn(folder.Path() / "real").size(), 2u) << "the bad entry kept aside beside the real file";
}

TEST(PreferenceStoreFileTest, ASaveDoesNotReplaceAFifoThatTookThePathMeanwhile) {
  testsupport::ScratchFolder folder;
  const fs::path path = folder.Path() / "prefs.json";
  std::vector<std::string> reports;
  PreferenceStore store(path, [&](const std::string& m) { reports.push_back(m); });
  // The pipe appears only after the store has opened on an empty path, so the check made at
  // opening cannot catch it and Save has to look again. Opening a pipe for writing could block,
  // and a rename would replace it.
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  store.SetInt("level", 1);
  EXPECT_FALSE(store.Save());
  EXPECT_TRUE(fs::is_fifo(path));
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], "PreferenceStore::Save(): " + path.string() +
                            ": cannot write (the path is a FIFO (named pipe), not a regular file); the game goes on "
                            "with the values in memory");
  EXPECT_EQ(FilesIn(folder.Path()), std::vector<fs::path>{"prefs.json"}) << "no temporary file left";
}

}  // namespace
}  // namespace datatest
