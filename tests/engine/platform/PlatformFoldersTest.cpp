/*
 * Checks that the user data folder is created under the configured data home and that the
 * executable's folder is found.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "engine/platform/PlatformFolders.h"
#include "tests/support/ScratchFolder.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

TEST(PlatformFoldersTest, TheUserDataFolderIsNamedOnceAfterTheApplicationAndMade) {
  const testsupport::ScratchFolder folders("jetstack-platform");
  const fs::path& scratch = folders.Path();
  const char* previous = getenv("XDG_DATA_HOME");
  // Copied because setenv may invalidate the pointer getenv returned.
  const std::string saved = previous ? previous : "";
  setenv("XDG_DATA_HOME", scratch.c_str(), 1);

  const fs::path folder = PlatformFolders::UserData("jetstack");
  // The trailing slash matters: as paths, "jetstack/" and "jetstack" compare unequal.
  EXPECT_EQ(folder, scratch / "jetstack/");
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_FALSE(fs::exists(folder / "jetstack")) << "not jetstack/jetstack";

  if (previous) {
    setenv("XDG_DATA_HOME", saved.c_str(), 1);
  } else {
    unsetenv("XDG_DATA_HOME");
  }
}

TEST(PlatformFoldersTest, TheExecutableFolderHoldsThisTest) {
  const fs::path folder = PlatformFolders::Executable();
  ASSERT_FALSE(folder.empty());
  // Relies on the test binary being called PlatformFoldersTest.
  EXPECT_TRUE(fs::exists(folder / "PlatformFoldersTest"));
}

}  // namespace
}  // namespace engine
