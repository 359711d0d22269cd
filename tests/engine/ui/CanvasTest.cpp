/*
 * Checks how a root canvas turns the screen size into a scale factor and a size in canvas units,
 * and how CanvasList keeps the root canvases sorted by draw order. The scaling rows read the
 * results straight after the setters, without running a frame; a later change of the screen is
 * followed by a frame before it is read. Further tests cover a canvas nested in another one,
 * settings that are refused and a canvas whose object has no RectTransform.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "engine/core/Engine.h"
#include "engine/core/Errors.h"
#include "engine/render/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasList.h"
#include "engine/ui/RectTransform.h"
#include "tests/engine/ui/UiScene.h"
#include "tests/support/ReportCapture.h"

namespace engine {
namespace {

struct Scaling {
  const char* name;
  int width, height;  // screen pixels
  // 0 takes the scale from the width, 1 from the height, and values between blend the two ratios.
  float match;
  float scale;
  glm::vec2 canvasSize;  // canvas units
};
void PrintTo(const Scaling& c, std::ostream* out) { *out << c.name; }

// The default reference of 1080 x 1920, a badge of 100 x 100 tied to the top-right corner 20 units in.
class CanvasScalingTest : public ::testing::TestWithParam<Scaling> {
 protected:
  Engine engine;
};

TEST_P(CanvasScalingTest, FitsTheReferenceLayoutToTheScreen) {
  const Scaling& c = GetParam();
  engine.GetSystem<Screen>().SetSize(c.width, c.height);
  SceneObject& root = engine.CreateObject("canvas");
  // The rectangle has to be there before the Canvas is added, because the canvas looks for it when
  // it is enabled.
  root.AddComponent<RectTransform>();
  Canvas& canvas = root.AddComponent<Canvas>();
  canvas.SetMatch(c.match);
  // Anchors and pivot are all at (1, 1), so the offset of (-20, -20) places the badge's own
  // top-right corner.
  SceneObject& badge = uitest::MakeElement(engine, canvas, "badge", {{1, 1}, {1, 1}, {1, 1}, {100, 100}, {-20, -20}});

  // One thousandth of the canvas height, about 1.9 for 1920, which leaves room for the rounded
  // sizes in the table.
  const float tolerance = 1e-3f * c.canvasSize.y;
  EXPECT_NEAR(canvas.ScaleFactor(), c.scale, 1e-5f);
  EXPECT_NEAR(canvas.GetRectTransform()->Size().x, c.canvasSize.x, tolerance);
  EXPECT_NEAR(canvas.GetRectTransform()->Size().y, c.canvasSize.y, tolerance);
  // World units are screen pixels: the badge's corner sits 20 canvas units from the screen's, whatever the scale.
  const glm::vec3 corner = badge.GetComponent<RectTransform>()->WorldCorners()[2];
  EXPECT_NEAR(corner.x, static_cast<float>(c.width) - 20.0f * c.scale, tolerance);
  EXPECT_NEAR(corner.y, static_cast<float>(c.height) - 20.0f * c.scale, tolerance);
  const glm::vec3 bottomLeft = badge.GetComponent<RectTransform>()->WorldCorners()[0];
  EXPECT_NEAR(corner.x - bottomLeft.x, 100.0f * c.scale, tolerance) << "the badge is scaled to pixels";
}

// The expected scale is (width / 1080)^(1 - match) * (height / 1920)^match, and the canvas size is
// the screen size divided by it. TallPhoneHalfway: the ratios are 1 and 1.25, the square root of
// 1.25 is 1.118034, and 1080 / 1.118034 gives 965.98. LandscapeHalfway: 1.7778 * 0.5625 is 1, so
// the scale is 1.
INSTANTIATE_TEST_SUITE_P(
    Canvas, CanvasScalingTest,
    ::testing::Values(Scaling{"Reference", 1080, 1920, 0, 1, {1080, 1920}},
                      Scaling{"TallPhoneMatchingWidth", 1080, 2400, 0, 1, {1080, 2400}},
                      Scaling{"SmallPhone", 720, 1280, 0, 2.0f / 3.0f, {1080, 1920}},
                      Scaling{"LargeTallPhone", 1440, 3200, 0, 4.0f / 3.0f, {1080, 2400}},
                      Scaling{"TallPhoneMatchingHeight", 1080, 2400, 1, 1.25f, {864, 1920}},
                      Scaling{"TallPhoneHalfway", 1080, 2400, 0.5f, 1.118034f, {965.98f, 2146.63f}},
                      Scaling{"TabletHalfway", 1536, 2048, 0.5f, 1.231681f, {1247.08f, 1662.77f}},
                      // Halving one side and doubling the other cancel out halfway.
                      Scaling{"LandscapeHalfway", 1920, 1080, 0.5f, 1, {1920, 1080}},
                      Scaling{"LandscapeMatchingHeight", 1920, 1080, 1, 0.5625f, {3413.33f, 1920}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CanvasTest, FollowsTheScreenAtTheInputPhaseAndSortsByOrder) {
  Engine engine;
  Canvas& below = uitest::MakeCanvas(engine, 400, 800, "below");
  Canvas& above = uitest::MakeCanvas(engine, 400, 800, "above");
  Canvas& top = uitest::MakeCanvas(engine, 400, 800, "top");
  top.SetDrawOrder(1);
  below.SetDrawOrder(-1);
  // A reference, not a copy: the checks further down read it again after a new draw order and
  // after a canvas is switched off, and expect it to have followed.
  const auto& order = engine.GetSystem<CanvasList>().InDrawOrder();
  ASSERT_EQ(order.size(), 3u);
  EXPECT_EQ(order[0], &below);
  EXPECT_EQ(order[1], &above);
  EXPECT_EQ(order[2], &top);
  above.SetDrawOrder(5);
  EXPECT_EQ(order[2], &above);

  // The new size reaches the canvases in the frame that runs next, so the checks have to come
  // after RunFrame.
  engine.GetSystem<Screen>().SetSize(800, 400);
  engine.RunFrame(1.0 / 60);
  // Matching the reference width of 400 on a screen 800 wide: scale 2, so 400 x 200 canvas units.
  EXPECT_EQ(below.GetTransform().LocalScale(), glm::vec3(2, 2, 1));
  EXPECT_NEAR(below.GetRectTransform()->Size().x, 400.0f, 1e-3f);
  EXPECT_NEAR(below.GetRectTransform()->Size().y, 200.0f, 1e-3f);

  above.GetSceneObject().SetActive(false);
  EXPECT_EQ(order.size(), 2u);
}

TEST(CanvasTest, ACanvasInsideAnotherIsPartOfIt) {
  Engine engine;
  Canvas& outer = uitest::MakeCanvas(engine, 800, 1600);
  // The screen is 800 wide, so a reference width of 400 gives the outer canvas scale 2.
  outer.SetReferenceResolution({400, 800});
  SceneObject& panel = uitest::MakeElement(engine, outer, "panel", uitest::Box({100, 100}, {50, 50}), false);
  panel.AddComponent<Canvas>();
  ASSERT_EQ(engine.GetSystem<CanvasList>().InDrawOrder().size(), 1u);
  EXPECT_FALSE(panel.GetComponent<Canvas>()->IsRootCanvas());
  // The nested canvas must not scale itself as well. With a second factor of 2, its 50 units would
  // cover 200 pixels instead of 100.
  EXPECT_EQ(panel.GetTransform().LocalScale(), glm::vec3(1));
  EXPECT_EQ(panel.GetTransform().Position(), glm::vec3(200, 200, 0)) << "placed by the outer canvas at scale 2";
}

TEST(CanvasTest, ReportsBadSettingsAndAMissingRectangle) {
  Engine engine;
  testsupport::ReportCapture reports;
  SceneObject& bare = engine.CreateObject("bare");
  // The failure in OnEnable does not come back to the caller of AddComponent. It ends up in the
  // captured reports, and the canvas stays out of CanvasList.
  bare.AddComponent<Canvas>();
  SceneObject& root = engine.CreateObject("root");
  root.AddComponent<RectTransform>();
  Canvas& canvas = root.AddComponent<Canvas>();
  EXPECT_THROW(canvas.SetMatch(1.5f), InvalidOperationError);
  // EXPECT_THROW cannot look at the message, so the exception is caught by hand. FAIL() is reached
  // only if the call returns normally.
  try {
    canvas.SetReferenceResolution({0, 1920});
    FAIL() << "a resolution of 0 was taken";
  } catch (const InvalidOperationError& error) {
    EXPECT_STREQ(error.what(),
                 "Canvas::SetReferenceResolution(): root (Canvas): 0 x 1920 is not a resolution > 0 in canvas units");
  }
  ASSERT_EQ(reports.lines.size(), 1u);
  EXPECT_EQ(reports.lines[0], "bare (Canvas): Canvas::OnEnable(): bare (Canvas): needs a RectTransform on its object");
  // The one canvas left is root: the two refused settings did not take it off the list.
  EXPECT_EQ(engine.GetSystem<CanvasList>().InDrawOrder().size(), 1u);
}

}  // namespace
}  // namespace engine
