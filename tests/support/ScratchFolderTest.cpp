/*
 * Checks ScratchFolder on the real file system: one test follows a folder from creation to
 * removal, the other makes creation fail.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "tests/support/ScratchFolder.h"

namespace testsupport {
namespace {

namespace fs = std::filesystem;

TEST(ScratchFolderTest, IsFreshUnderTheTemporaryFolderAndGoesWithEverythingInIt) {
  fs::path kept;
  {
    const ScratchFolder first("jetstack-scratch");
    const ScratchFolder second("jetstack-scratch");
    // A copy, because first is destroyed before the final check needs its path.
    kept = first.Path();
    EXPECT_NE(first.Path(), second.Path());
    EXPECT_EQ(first.Path().parent_path(), fs::temp_directory_path());
    // rfind from position 0 can match only at the start, making this a prefix test.
    EXPECT_EQ(first.Path().filename().string().rfind("jetstack-scratch-", 0), 0u) << first.Path();
    ASSERT_TRUE(fs::is_directory(first.Path()));
    EXPECT_TRUE(fs::is_empty(first.Path()));

    // The nested path makes Write create two folders, and later needs a recursive removal.
    first.Write("levels/one/course.json", "{}");
    std::ifstream written(first.File("levels/one/course.json"));
    std::string text;
    std::getline(written, text);
    EXPECT_EQ(text, "{}");
  }
  EXPECT_FALSE(fs::exists(kept));
}

TEST(ScratchFolderTest, AFolderThatCannotBeMadeThrowsNamingThePathAndTheReason) {
  try {
    // The slash turns no-such-folder into a missing parent, which mkdtemp does not create.
    const ScratchFolder folder("no-such-folder/jetstack");
    ADD_FAILURE() << "made " << folder.Path();
  } catch (const std::runtime_error& error) {
    const std::string message = error.what();
    EXPECT_NE(message.find("ScratchFolder(): " + (fs::temp_directory_path() / "no-such-folder/jetstack-").string()),
              std::string::npos)
        << message;
    EXPECT_NE(message.find("No such file or directory"), std::string::npos) << message;
  }
}

}  // namespace
}  // namespace testsupport
