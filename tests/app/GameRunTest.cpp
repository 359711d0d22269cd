/*
 * Starts the game for a tenth of a second with a preference path it cannot use, and expects a
 * normal exit, a message naming the path, and the player's data intact. For paths that are not
 * regular files, IdentityOf before and after shows that the same object is still there, and
 * FilesIn that nothing was put beside it. An oversized regular file must instead be kept under the
 * name the message gives, with its content unchanged.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

#include "tests/app/RunJetstack.h"
#include "tests/support/ScratchFolder.h"

// `jetstack --prefs X` where X is anything but a preference file: the run says so and goes on unsaved, X stays.
namespace apptest {
namespace {

namespace fs = std::filesystem;

struct Identity {
  mode_t mode = 0;
  ino_t inode = 0;
  // From st_rdev: which device a device node stands for, not the one its file system is on.
  dev_t device = 0;
  bool operator==(const Identity&) const = default;
};

Identity IdentityOf(const fs::path& path) {
  struct stat info {};
  // lstat does not follow links, so a path replaced by a symbolic link counts as changed. A path
  // that is gone gives all zeros, which differs from the identity of an existing one.
  if (lstat(path.c_str(), &info) != 0) return {};
  return {info.st_mode, info.st_ino, info.st_rdev};
}

std::vector<fs::path> FilesIn(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path().filename());
  // directory_iterator gives no fixed order.
  std::sort(files.begin(), files.end());
  return files;
}

struct PathCase {
  const char* label;
  bool (*make)(const fs::path& path);  // false when this machine does not allow it
  const char* problem;
};

class GameRunPrefsTest : public testing::TestWithParam<PathCase> {};

TEST_P(GameRunPrefsTest, RunsUnsavedNamingThePathAndLeavesItAsItIs) {
  testsupport::ScratchFolder scratch;
  const fs::path path = scratch.Path() / "prefs";
  if (!GetParam().make(path)) GTEST_SKIP() << "cannot make one here";
  const Identity before = IdentityOf(path);
  // Opening a FIFO for reading normally blocks until there is a writer, so a game that simply
  // opened it would hang here.
  const RunResult run = RunJetstack({"--quit-after", "0.1", "--prefs", path.string()});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("PreferenceStore: " + path.string() + ": " + GetParam().problem +
                            "; starting with no preferences, and they will not be saved this run\n"),
            std::string::npos)
      << run.output;
  EXPECT_EQ(IdentityOf(path), before);
  // No temporary or backup file may be left next to the path.
  EXPECT_EQ(FilesIn(scratch.Path()), std::vector<fs::path>{"prefs"});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GameRunPrefsTest,
    testing::Values(PathCase{"directory", [](const fs::path& p) { return fs::create_directory(p); },
                             "is a directory, not a regular file"},
                    PathCase{"fifo", [](const fs::path& p) { return mkfifo(p.c_str(), 0600) == 0; },
                             "is a FIFO (named pipe), not a regular file"},
                    // The same device as /dev/null; making one needs root.
                    PathCase{"device",
                             [](const fs::path& p) { return mknod(p.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0; },
                             "is a character device, not a regular file"}),
    [](const testing::TestParamInfo<PathCase>& info) { return std::string(info.param.label); });

// Covers a character device even where the device case above is skipped for lack of root.
TEST(GameRunTest, DevNullAsThePreferenceFileIsLeftAlone) {
  const Identity before = IdentityOf("/dev/null");
  const RunResult run = RunJetstack({"--quit-after", "0.1", "--prefs", "/dev/null"});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("PreferenceStore: /dev/null: is a character device, not a regular file;"),
            std::string::npos)
      << run.output;
  EXPECT_EQ(IdentityOf("/dev/null"), before);
}

TEST(GameRunTest, AHundredMegabytesOfRandomBytesAreKeptAsideByteForByte) {
  testsupport::ScratchFolder scratch;
  const fs::path path = scratch.Path() / "prefs.json";
  // 104857600 bytes, the size the message must state. It is a multiple of 8, so the loop below
  // fills the whole string.
  std::string bytes(100u << 20, '\0');
  // The fixed seed gives the same bytes on every run.
  std::mt19937_64 random(9);
  for (std::size_t i = 0; i + 8 <= bytes.size(); i += 8) {
    const std::uint64_t word = random();
    std::memcpy(bytes.data() + i, &word, 8);
  }
  std::ofstream(path, std::ios::binary) << bytes;

  const RunResult run = RunJetstack({"--quit-after", "0.1", "--prefs", path.string()});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  const auto files = FilesIn(scratch.Path());
  // One file means that the original was moved rather than copied, and that no new preference file
  // was written.
  ASSERT_EQ(files.size(), 1u) << "nothing was saved: no preference changed";
  // The new name is taken from the folder, and the message then has to contain it.
  const fs::path aside = scratch.Path() / files[0];
  EXPECT_NE(run.output.find("PreferenceStore: " + path.string() +
                            ": is 104857600 bytes, far more than a preference "
                            "file holds (at most 4194304), so it was not read; kept it as " +
                            aside.string() + " and starting with no preferences\n"),
            std::string::npos)
      << run.output;
  std::ifstream kept(aside, std::ios::binary);
  std::ostringstream read;
  read << kept.rdbuf();
  // EXPECT_EQ would put both huge strings into the failure message.
  EXPECT_TRUE(read.str() == bytes) << "byte for byte";
}

}  // namespace
}  // namespace apptest
