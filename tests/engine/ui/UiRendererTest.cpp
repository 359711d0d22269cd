/*
 * Draws canvases with real GL and judges them by the pixels read back. The fixture starts the
 * platform first, then the renderer and the UI renderer, and hooks the latter in as the overlay.
 * Tests add images and text under the canvas, call Draw, which runs one engine frame and renders
 * it into a framebuffer of its own, and then inspect the returned Picture. The allocation test
 * also calls Prepare directly, and the font test works without the fixture.
 */
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Errors.h"
#include "engine/platform/SdlPlatform.h"
#include "engine/render/Camera.h"
#include "engine/render/GlHeaders.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiRenderer.h"
#include "tests/engine/ui/UiScene.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/ReportCapture.h"
#include "tests/support/ScratchFolder.h"

namespace engine {
namespace {

// Also the canvas's reference size, so at the default Draw size canvas units and pixels are the
// same.
constexpr int kWidth = 90, kHeight = 160;  // portrait, as on a phone

// A read-back frame: RGBA rows from the bottom, as GL gives them, so (x, y) are screen pixels.
struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
  // Gives the colour without alpha, each channel in 0 to 1; x and y must lie inside the picture.
  // In a picture 90 wide, (20, 30) starts at byte (30 * 90 + 20) * 4 = 10880.
  glm::vec3 At(int x, int y) const {
    const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
    return glm::vec3(p[0], p[1], p[2]) / 255.0f;
  }
};

bool IsRed(const glm::vec3& c) { return c.r > 0.8f && c.g < 0.2f && c.b < 0.2f; }
// Darker than mid-grey on average. Pure red sums to 1 and counts as dark too, so this suits tests
// that draw black on white.
bool IsDark(const glm::vec3& c) { return c.r + c.g + c.b < 1.5f; }

// A canvas of kWidth x kHeight reference units over an empty sky, drawn by a UiRenderer installed as the
// renderer's overlay, in a hidden window on the offscreen driver. No GL here fails the test: it never skips.
class UiRendererTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps GoogleTest from running the test body, so no test goes on with
  // a null canvas.
  void SetUp() override {
    const WindowSettings settings{.width = kWidth, .height = kHeight, .vsync = false, .hidden = true};
    try {
      platform.Init(engine, settings);
      renderer.Init();
      ui.Init();
    } catch (const std::exception& error) {
      FAIL() << "no GL on this machine: " << error.what();
    }
    renderer.SetOverlay(ui.Overlay(engine));
    engine.CreateObject("camera").AddComponent<Camera>();
    canvas = &uitest::MakeCanvas(engine, kWidth, kHeight);
  }

  // A plain image with its bottom-left corner at `corner` (canvas units) under `parent`.
  Image& AddImage(Component& parent, glm::vec2 corner, glm::vec2 size, glm::vec4 color) {
    // MakeElement has already put an Image on the element, so it is fetched here and not added.
    Image& image = *uitest::MakeElement(engine, parent, "image", uitest::Box(corner, size)).GetComponent<Image>();
    image.SetColor(color);
    return image;
  }

  Text& AddText(Component& parent, glm::vec2 corner, glm::vec2 size, const std::string& string, float fontSize) {
    Text& text = uitest::MakeElement(engine, parent, "text", uitest::Box(corner, size), false).AddComponent<Text>();
    text.SetText(string);
    text.SetFontSize(fontSize);
    text.SetColor({0, 0, 0, 1});
    return text;
  }

  // One frame drawn into a framebuffer of its own at width x height, the Screen resized to match.
  Picture Draw(int width = kWidth, int height = kHeight) {
    // Resized before the frame runs, so the frame already sees the new screen size.
    engine.GetSystem<Screen>().SetSize(width, height);
    engine.RunFrame(1.0 / 60.0);
    GLuint framebuffer = 0, colour = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glGenRenderbuffers(1, &colour);
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
    // return a Picture.
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    // Renders into the framebuffer bound above, which is the one glReadPixels then reads.
    renderer.RenderScreen(engine);
    // Four bytes a pixel keep each row a multiple of 4 bytes, so GL's default pack alignment adds
    // no padding and this size is exact.
    Picture picture{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4)};
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, picture.rgba.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteRenderbuffers(1, &colour);
    glDeleteFramebuffers(1, &framebuffer);
    return picture;
  }

  // Members are destroyed in reverse order: both renderers go before the platform, and the engine,
  // which the overlay was made with, goes last.
  Engine engine;
  SdlPlatform platform;
  Renderer renderer;
  UiRenderer ui;
  Canvas* canvas = nullptr;
};

TEST_F(UiRendererTest, ARedImageFillsItsRectangleAndNothingElse) {
  AddImage(*canvas, {20, 30}, {40, 50}, {1, 0, 0, 1});
  const Picture image = Draw();
  int wrong = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      // Half-open bounds: 40 x 50 units from (20, 30) fill pixels 20 to 59 across and 30 to 79 up.
      const bool inside = x >= 20 && x < 60 && y >= 30 && y < 80;
      // Counts red missing inside as well as red found outside; one total keeps a failure from
      // printing thousands of lines.
      if (IsRed(image.At(x, y)) != inside) ++wrong;
    }
  }
  EXPECT_EQ(wrong, 0);
}

struct AlphaCase {
  // Over black, the red that remains is the product of the three alphas: 0.5 * 0.5 * 1 = 0.25.
  float groupAlpha, innerGroupAlpha, colorAlpha, expectedRed;
};

class UiRendererAlphaTest : public UiRendererTest, public ::testing::WithParamInterface<AlphaCase> {};

TEST_P(UiRendererAlphaTest, GroupAlphasAndTheColourAlphaBlendOverWhatIsBelow) {
  const AlphaCase& c = GetParam();
  AddImage(*canvas, {0, 0}, {kWidth, kHeight}, {0, 0, 0, 1});  // black below
  SceneObject& outer = uitest::MakeElement(engine, *canvas, "outer", uitest::Box({0, 0}, {kWidth, kHeight}), false);
  outer.AddComponent<CanvasGroup>().SetAlpha(c.groupAlpha);
  // Nested in the outer group, so the image below is subject to both groups' alphas.
  SceneObject& inner = uitest::MakeElement(engine, *outer.GetComponent<RectTransform>(), "inner",
                                           uitest::Box({0, 0}, {kWidth, kHeight}), false);
  inner.AddComponent<CanvasGroup>().SetAlpha(c.innerGroupAlpha);
  AddImage(*inner.GetComponent<RectTransform>(), {10, 10}, {40, 40}, {1, 0, 0, c.colorAlpha});
  const Picture image = Draw();
  const glm::vec3 pixel = image.At(30, 30);
  // The tolerance of 0.02, about 5 steps of 255, allows for rounding to 8-bit colour.
  EXPECT_NEAR(pixel.r, c.expectedRed, 0.02f);
  EXPECT_LT(pixel.g, 0.02f);
  EXPECT_LT(image.At(70, 100).r, 0.02f) << "outside the image";
}

INSTANTIATE_TEST_SUITE_P(Alphas, UiRendererAlphaTest,
                         ::testing::Values(AlphaCase{0.5f, 1.0f, 1.0f, 0.5f}, AlphaCase{0.5f, 0.5f, 1.0f, 0.25f},
                                           AlphaCase{1.0f, 1.0f, 0.5f, 0.5f}, AlphaCase{0.0f, 1.0f, 1.0f, 0.0f}));

TEST_F(UiRendererTest, TextDrawsDarkPixelsInsideItsRectangleOnlyWhereItsAlignmentPutsThem) {
  struct Case {
    Text::Alignment alignment;
    bool left, top;  // the dark pixels' centre lies left of / above the rectangle's centre
  };
  const Case cases[] = {{Text::Alignment::TopLeft, true, true},
                        {Text::Alignment::BottomRight, false, false},
                        {Text::Alignment::Left, true, false}};  // middle row: not above by much, checked below
  // The rectangle covers x 5 to 84 and y 40 to 109, with its centre at (45, 75).
  const glm::ivec2 min(5, 40), size(80, 70);
  AddImage(*canvas, {0, 0}, {kWidth, kHeight}, {1, 1, 1, 1});  // white below
  // The same Text is realigned for each case, so a change of alignment after a frame has been
  // drawn must show in the next one.
  Text& text = AddText(*canvas, min, size, "Hi", 20.0f);
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.alignment));
    text.SetAlignment(c.alignment);
    const Picture image = Draw();
    int inside = 0, outside = 0;
    glm::vec2 sum(0.0f);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        if (!IsDark(image.At(x, y))) continue;
        if (x >= min.x && x < min.x + size.x && y >= min.y && y < min.y + size.y) {
          ++inside;
          sum += glm::vec2(x, y);
        } else {
          ++outside;
        }
      }
    }
    EXPECT_GT(inside, 20);
    EXPECT_EQ(outside, 0);
    // Avoids dividing by zero below; the expectation above has already recorded the failure.
    if (inside == 0) continue;
    const glm::vec2 centre = sum / static_cast<float>(inside), middle = glm::vec2(min) + glm::vec2(size) * 0.5f;
    // The two checks together demand a clear shift: the mean x has to be below 35 for left or
    // above 55 for right, and nothing between passes.
    EXPECT_EQ(centre.x < middle.x - 10, c.left);
    EXPECT_EQ(centre.x > middle.x + 10, !c.left);
    if (c.alignment == Text::Alignment::Left) {
      EXPECT_NEAR(centre.y, middle.y, 6.0f);
    } else {
      // Rows count from the bottom, so text at the top has the larger y.
      EXPECT_EQ(centre.y > middle.y + 10, c.top);
      EXPECT_EQ(centre.y < middle.y - 10, !c.top);
    }
  }
}

TEST_F(UiRendererTest, TheCanvasScaleFactorScalesRectanglesToTheScreen) {
  struct Case {
    int width, height;
    float scale;
  };
  const Case cases[] = {{kWidth, kHeight, 1.0f}, {2 * kWidth, 2 * kHeight, 2.0f}};
  AddImage(*canvas, {10, 20}, {30, 40}, {1, 0, 0, 1});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    const Picture image = Draw(c.width, c.height);
    EXPECT_FLOAT_EQ(canvas->ScaleFactor(), c.scale);
    // Takes canvas units and looks up the pixel under them. At scale 2 the image covers pixels 20
    // to 79 across and 40 to 119 up, and (39.5, 59.5) lands on (79, 119), its last pixel; at scale
    // 1 the same point lands on (39, 59), again the last.
    const auto at = [&](float x, float y) {
      return IsRed(image.At(static_cast<int>(x * c.scale), static_cast<int>(y * c.scale)));
    };
    EXPECT_TRUE(at(10.5f, 20.5f));
    EXPECT_TRUE(at(39.5f, 59.5f));
    // One unit beyond each edge in turn, which is one or two pixels depending on the scale.
    EXPECT_FALSE(at(9.0f, 30.0f));
    EXPECT_FALSE(at(41.0f, 30.0f));
    EXPECT_FALSE(at(20.0f, 19.0f));
    EXPECT_FALSE(at(20.0f, 61.0f));
  }
}

TEST_F(UiRendererTest, AFocusedInputFieldShowsACaretAfterItsText) {
  AddImage(*canvas, {0, 0}, {kWidth, kHeight}, {1, 1, 1, 1});
  SceneObject& field = uitest::MakeElement(engine, *canvas, "field", uitest::Box({0, 60}, {90, 30}), false);
  InputField& input = field.AddComponent<InputField>();
  AddText(*field.GetComponent<RectTransform>(), {0, 0}, {90, 30}, "", 20.0f).SetAlignment(Text::Alignment::Left);
  // Draws a fresh frame at each call, so the second count reflects the focus set in between.
  const auto darkPixels = [&] {
    const Picture image = Draw();
    int dark = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) dark += IsDark(image.At(x, y)) ? 1 : 0;
    }
    return dark;
  };
  EXPECT_EQ(darkPixels(), 0) << "an empty field out of focus draws nothing";
  // Focus is given directly, without a press. The text is still empty, so any dark pixels that
  // appear come from the caret.
  engine.GetSystem<EventSystem>().SetFocusedField(&input);
  EXPECT_GT(darkPixels(), 10) << "the caret";
}

TEST_F(UiRendererTest, ATexturedImageShowsItsPictureUprightAndAnUnreadableOneItsColourWithOneReport) {
  const testsupport::ScratchFolder scratch("jetstack-ui-texture");
  const std::filesystem::path& assets = scratch.Path();
  std::filesystem::create_directories(assets / "ui");
  // PNG rows run from the top while the read-back runs from the bottom, so an upright picture
  // shows blue at the larger y.
  const std::uint8_t pixels[] = {0, 0,   255, 255, 0, 0,   255, 255,   // top row: blue
                                 0, 255, 0,   255, 0, 255, 0,   255};  // bottom row: green
  // The final 8 is the row stride: 2 pixels of 4 bytes.
  ASSERT_NE(stbi_write_png((assets / "ui" / "split.png").string().c_str(), 2, 2, 4, pixels, 8), 0);
  ui.SetAssetsRoot(assets);
  // White as the image colour leaves the picture's own colours unchanged.
  AddImage(*canvas, {10, 10}, {40, 40}, {1, 1, 1, 1}).SetTexture("ui/split.png");
  AddImage(*canvas, {10, 100}, {40, 40}, {1, 0, 0, 1}).SetTexture("ui/missing.png");
  testsupport::ReportCapture reports;
  Picture image = Draw();
  // The second frame meets the missing file again and must not add another report.
  image = Draw();
  // Both points lie about 5 pixels from the image's top and bottom edges, away from the middle
  // where filtering could mix the two rows.
  const glm::vec3 upper = image.At(30, 45), lower = image.At(30, 15);
  EXPECT_GT(upper.b, 0.9f);
  EXPECT_LT(upper.g, 0.1f);
  EXPECT_GT(lower.g, 0.9f);
  EXPECT_LT(lower.b, 0.1f);
  EXPECT_TRUE(IsRed(image.At(30, 120))) << "the colour alone";
  ASSERT_EQ(reports.lines.size(), 1u);
  EXPECT_NE(reports.lines[0].find("ui/missing.png"), std::string::npos) << reports.lines[0];
}

TEST_F(UiRendererTest, MoreVerticesThanSixteenBitIndicesReachStillDrawTheLastImageInPlace) {
  std::string block;
  for (int line = 0; line < 20; ++line) block += std::string(100, 'x') + "\n";
  // Ten blocks of 20 lines of 100 letters are 20000 glyphs. At four vertices and two triangles
  // each that makes 80000 vertices and 40000 triangles.
  for (int i = 0; i < 10; ++i) AddText(*canvas, {0, 0}, {kWidth, kHeight}, block, 1.0f);
  // Added last, so its vertices come after all the text's; indices that wrapped at 65536 would
  // draw something else in its place.
  AddImage(*canvas, {60, 100}, {20, 20}, {1, 0, 0, 1});
  const Picture image = Draw();
  // With four vertices to every two triangles, 32768 triangles correspond to 65536 vertices, so
  // this confirms that the limit was really passed.
  EXPECT_GT(ui.TriangleCount(), 1 << 15) << "fewer than 65536 vertices: the case is not shown";
  EXPECT_TRUE(IsRed(image.At(70, 110)));
  EXPECT_FALSE(IsRed(image.At(70, 130)));
}

TEST_F(UiRendererTest, ASteadyFramePreparesWithoutAllocating) {
  AddImage(*canvas, {0, 0}, {kWidth, kHeight}, {1, 1, 1, 0.5f});
  AddText(*canvas, {0, 0}, {kWidth, 40}, "Score 120\nBest 300", 16.0f);
  // This frame and the Prepare after it are the warm-up: storage that grows on first use may
  // allocate here, outside the measured call.
  Draw();
  ui.Prepare(engine, kWidth, kHeight);
  // The image alone is two triangles, so more than two shows that the text was prepared as well.
  EXPECT_GT(ui.TriangleCount(), 2);
  testsupport::AllocationScope scope;
  ui.Prepare(engine, kWidth, kHeight);
  EXPECT_EQ(scope.Count(), 0u);
}

// No window or GL context is made here, so Init has to reject the font before it needs one.
TEST(UiRendererFontTest, AMissingOrBrokenFontFailsClearlyNamingThePath) {
  const testsupport::ScratchFolder scratch("jetstack-ui-font");
  const std::filesystem::path& folder = scratch.Path();
  const std::filesystem::path notFont = folder / "notes.ttf";
  std::ofstream(notFont) << "these are not glyphs";
  struct Case {
    std::filesystem::path path;
    const char* problem;
  };
  const Case cases[] = {{folder / "missing.ttf", "font file not found"}, {notFont, "not a TrueType"}};
  for (const Case& c : cases) {
    // A new renderer for each case, so one failed Init cannot affect the next.
    UiRenderer ui;
    try {
      ui.Init(c.path);
      // ADD_FAILURE does not return as FAIL would, so the remaining case still runs.
      ADD_FAILURE() << "no error for " << c.path;
    } catch (const InvalidOperationError& error) {
      const std::string message = error.what();
      EXPECT_NE(message.find("UiRenderer::Init(): " + c.path.string()), std::string::npos) << message;
      EXPECT_NE(message.find(c.problem), std::string::npos) << message;
    }
    // A failed Init must not leave the renderer claiming to be ready.
    EXPECT_FALSE(ui.Initialised());
  }
}

}  // namespace
}  // namespace engine
