#include <gtest/gtest.h>
#include <stb_image.h>

#include <memory>

#include "tests/app/RunJetstack.h"

// `jetstack screenshot` draws the game offscreen: properties a broken draw fails (a blank or one-colour frame, the
// world upside down, the camera not following the player's racer) checked without golden images.
namespace apptest {
namespace {

namespace fs = std::filesystem;

struct Picture {
  int width = 0, height = 0;
  std::unique_ptr<unsigned char, void (*)(void*)> pixels{nullptr, stbi_image_free};
  const unsigned char* At(int x, int y) const { return pixels.get() + (static_cast<std::size_t>(y) * width + x) * 4; }
};

Picture Load(const fs::path& path) {
  Picture picture;
  int channels = 0;
  picture.pixels.reset(stbi_load(path.c_str(), &picture.width, &picture.height, &channels, 4));
  return picture;
}

// The player's racer is orange (materials/player.json), lit or in shade; nothing else in the game is.
bool PlayerColoured(const unsigned char* p) { return p[0] > 120 && p[0] > p[1] + 45 && p[1] > p[2] + 25; }

struct ShotCase {
  const char* label;
  std::vector<std::string> arguments;  // after "screenshot --out <file> --level 0 --size 270x480"
};

class ScreenshotTest : public testing::TestWithParam<ShotCase> {};

TEST_P(ScreenshotTest, ShowsTheSkyOverTheWorldAndThePlayerInTheMiddle) {
  Scratch scratch;
  const fs::path out = scratch.Path() / "shot.png";
  std::vector<std::string> arguments{"screenshot", "--out", out.string(), "--level", "0", "--size", "270x480"};
  arguments.insert(arguments.end(), GetParam().arguments.begin(), GetParam().arguments.end());
  const RunResult run = RunJetstack(arguments);
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const Picture picture = Load(out);
  ASSERT_NE(picture.pixels, nullptr) << "not a PNG: " << out;
  ASSERT_EQ(picture.width, 270);
  ASSERT_EQ(picture.height, 480);

  int darkest = 255 * 3, lightest = 0;
  long player = 0, playerX = 0;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const unsigned char* p = picture.At(x, y);
      const int sum = p[0] + p[1] + p[2];
      darkest = std::min(darkest, sum);
      lightest = std::max(lightest, sum);
      if (PlayerColoured(p)) {
        ++player;
        playerX += x;
      }
    }
  }
  EXPECT_GT(lightest - darkest, 150) << "a blank frame";
  // The sky: every pixel of the top rows blue above red, in the middle fifth, clear of the UI's corner widgets.
  for (int y = 0; y < picture.height / 20; ++y) {
    for (int x = picture.width * 2 / 5; x < picture.width * 3 / 5; x += 9) {
      const unsigned char* p = picture.At(x, y);
      ASSERT_GT(p[2], p[0] + 20) << "not sky at (" << x << ", " << y << ")";
    }
  }
  // The racer covers a share of the frame, its middle within a tenth of the width from the frame's.
  ASSERT_GT(player, picture.width * picture.height / 200) << "the player's racer is not in sight";
  EXPECT_NEAR(static_cast<double>(playerX) / player, picture.width / 2.0, picture.width / 10.0);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScreenshotTest,
                         testing::Values(ShotCase{"main_screen", {}},
                                         ShotCase{"mid_race", {"--screen", "ingame", "--seconds", "4"}}),
                         [](const testing::TestParamInfo<ShotCase>& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace apptest
