#include <gtest/gtest.h>
#include <stb_image.h>

#include <array>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <optional>

#include "engine/data/AssetDatabase.h"
#include "engine/data/PreferenceStore.h"
#include "engine/data/TypeRegistry.h"
#include "engine/platform/SdlPlatform.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiRenderer.h"
#include "game/data/Inventory.h"
#include "game/race/Autopilot.h"
#include "game/race/GameplayManager.h"
#include "game/race/HeadlessGame.h"
#include "game/race/RegisterGameTypes.h"
#include "game/ui/MainScreen.h"
#include "game/ui/UIManager.h"
#include "tests/app/RunJetstack.h"
#include "tests/support/AllocationCounter.h"

// `jetstack screenshot` draws the game offscreen: properties a broken draw fails (a blank or one-colour frame, the
// world upside down, the camera not following the player's racer, the UI drawn off its layout) checked without
// golden images.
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
  stbi_set_flip_vertically_on_load(0);  // stb's flag is global: rows top-down, whoever set it last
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

// Where the game lays out the main screen's start button on a screen of the given size, in picture pixels (origin
// top-left, y down): the shipped scene loaded headless, its canvas laid out for that size by a frame. Also the
// button's colour, as 0..255 RGB.
struct ButtonPlace {
  int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
  std::array<int, 3> color{};
};

ButtonPlace LayOutStartButton(int width, int height, const fs::path& scratch) {
  engine::TypeRegistry registry;
  game::RegisterGameTypes(registry);
  engine::AssetDatabase assets(JETSTACK_SOURCE_ASSETS, registry);
  engine::PreferenceStore store(scratch / "layout-prefs.json");
  game::HeadlessGame game(assets, store);
  engine::Engine& engine = game.Engine();
  engine.GetSystem<engine::Screen>().SetSize(width, height);
  engine.RunFrame(engine.FixedDeltaTime());
  const engine::Button& button = *game::UIManager::Instance()->mainScreen->startButton;
  const std::array<glm::vec3, 4> corners = button.GetComponent<engine::RectTransform>()->WorldCorners();
  const glm::vec4 color = button.GetComponent<engine::Image>()->Color() * 255.0f;
  game::Inventory::ClearAll();
  // Screen pixels run from the bottom-left; the picture's rows from the top.
  return {static_cast<int>(std::lround(corners[0].x)),
          height - static_cast<int>(std::lround(corners[2].y)),
          static_cast<int>(std::lround(corners[2].x)),
          height - static_cast<int>(std::lround(corners[0].y)),
          {static_cast<int>(std::lround(color.r)), static_cast<int>(std::lround(color.g)),
           static_cast<int>(std::lround(color.b))}};
}

// The start button's colour fills its rectangle (but for its label) and stops at its edges: a UI drawn at the wrong
// scale, flipped or shifted fails this, whatever the button looks like.
TEST(ScreenshotLayoutTest, TheStartButtonIsDrawnWhereItsRectangleLies) {
  Scratch scratch;
  const fs::path out = scratch.Path() / "main.png";
  const RunResult run = RunJetstack(
      {"screenshot", "--out", out.string(), "--level", "0", "--size", "270x480", "--assets", JETSTACK_SOURCE_ASSETS});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const Picture picture = Load(out);
  ASSERT_NE(picture.pixels, nullptr) << "not a PNG: " << out;
  const ButtonPlace place = LayOutStartButton(picture.width, picture.height, scratch.Path());
  constexpr int kMargin = 3;  // pixels: edges may blend into their neighbours
  ASSERT_GE(place.left - 2 * kMargin, 0);
  ASSERT_LE(place.right + 2 * kMargin, picture.width);
  ASSERT_GE(place.top - 2 * kMargin, 0);
  ASSERT_LE(place.bottom + 2 * kMargin, picture.height);
  ASSERT_GT(place.right - place.left, 4 * kMargin);
  ASSERT_GT(place.bottom - place.top, 4 * kMargin);

  const auto isButton = [&](int x, int y) {
    const unsigned char* p = picture.At(x, y);
    for (int c = 0; c < 3; ++c) {
      if (std::abs(p[c] - place.color[static_cast<std::size_t>(c)]) > 8) return false;
    }
    return true;
  };
  // Inside, kMargin clear of the edges: the label's letters take a little of it.
  int inside = 0, insideButton = 0;
  for (int y = place.top + kMargin; y < place.bottom - kMargin; ++y) {
    for (int x = place.left + kMargin; x < place.right - kMargin; ++x) {
      ++inside;
      insideButton += isButton(x, y) ? 1 : 0;
    }
  }
  EXPECT_GT(insideButton, inside * 3 / 4) << insideButton << " of " << inside << " pixels inside have its colour";
  // A ring kMargin to 2 * kMargin outside: none of it.
  int ringButton = 0;
  for (int y = place.top - 2 * kMargin; y < place.bottom + 2 * kMargin; ++y) {
    for (int x = place.left - 2 * kMargin; x < place.right + 2 * kMargin; ++x) {
      const bool inRing = x < place.left - kMargin || x >= place.right + kMargin || y < place.top - kMargin ||
                          y >= place.bottom + kMargin;
      if (inRing && isButton(x, y)) ++ringButton;
    }
  }
  EXPECT_EQ(ringButton, 0) << "the button's colour runs past its rectangle (" << place.left << ", " << place.top
                           << ") - (" << place.right << ", " << place.bottom << ")";
}

// The game drawn in this process as `jetstack` draws it, on the offscreen driver: after a few seconds of the
// autopilot racing level 0, a frame's engine step and both renderers' CPU halves allocate nothing. (The GL driver
// allocates inside its draw calls with malloc, which is its own and not counted here.)
TEST(ScreenshotFrameTest, ASteadyMidRaceFrameAllocatesNothingOnTheGameSide) {
  Scratch scratch;
  engine::TypeRegistry registry;
  game::RegisterGameTypes(registry);
  engine::AssetDatabase assets(JETSTACK_SOURCE_ASSETS, registry);
  engine::PreferenceStore store(scratch.Path() / "prefs.json");
  std::optional<game::HeadlessGame> game;
  game.emplace(assets, store, 0);
  engine::Engine& engine = game->Engine();
  engine::SdlPlatform platform;
  engine::WindowSettings window;
  window.hidden = true;
  window.vsync = false;
  window.width = 270;
  window.height = 480;
  platform.Init(engine, window);
  engine::Renderer renderer;
  renderer.SetAssetsRoot(JETSTACK_SOURCE_ASSETS);
  renderer.Init();
  engine::UiRenderer ui;
  ui.SetAssetsRoot(JETSTACK_SOURCE_ASSETS);
  ui.Init();
  renderer.SetOverlay(ui.Overlay(engine));
  platform.PumpEvents();
  constexpr double kFrame = 1.0 / 60.0;
  engine.RunFrame(kFrame);  // the canvas laid out for the window

  const engine::Button& start = *game::UIManager::Instance()->mainScreen->startButton;
  const std::array<glm::vec3, 4> corners = start.GetComponent<engine::RectTransform>()->WorldCorners();
  const glm::vec2 middle = (glm::vec2(corners[0]) + glm::vec2(corners[2])) * 0.5f;
  engine.GetSystem<engine::EventSystem>().PointerDown(0, middle);
  engine.GetSystem<engine::EventSystem>().PointerUp(0, middle);
  game::GameplayManager& manager = game->Gameplay();
  ASSERT_TRUE(manager.Running()) << "the tap did not start the race";
  game::Autopilot autopilot(manager);
  autopilot.Begin();
  for (int frame = 0; frame < 300; ++frame) {  // 5 s: cans taken, flames lit over the first gap
    autopilot.Step();
    engine.RunFrame(kFrame);
    renderer.RenderScreen(engine);
  }
  ASSERT_TRUE(manager.Running()) << "the race ended before the measured frame";
  const engine::Camera& camera = *engine::Camera::Main(engine);
  const engine::Screen& screen = engine.GetSystem<engine::Screen>();
  autopilot.Step();
  testsupport::AllocationScope scope;
  engine.RunFrame(kFrame);
  renderer.Prepare(engine, camera);
  ui.Prepare(engine, screen.Width(), screen.Height());
  EXPECT_EQ(scope.Count(), 0u);
  EXPECT_GT(renderer.LastStats().particles, 0) << "no flames or glows drawn: the frame is not the one meant";

  ui.Shutdown();
  renderer.Shutdown();
  platform.Shutdown();
  game.reset();
  game::Inventory::ClearAll();
}

}  // namespace
}  // namespace apptest
