#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>
#include <ostream>

#include "engine/core/Engine.h"
#include "engine/core/Errors.h"
#include "engine/core/MathUtils.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/ui/RectTransform.h"
#include "tests/engine/ui/UiScene.h"

namespace engine {
namespace {

using uitest::MakeCanvas;
using uitest::MakeElement;
using uitest::Placement;

void ExpectNear(const glm::vec2& actual, const glm::vec2& expected, const char* what) {
  EXPECT_NEAR(actual.x, expected.x, 1e-3f) << what;
  EXPECT_NEAR(actual.y, expected.y, 1e-3f) << what;
}

struct Layout {
  const char* name;
  Placement place;
  glm::vec2 world;       // the pivot, screen pixels
  glm::vec2 size;        // canvas units
  glm::vec2 bottomLeft;  // screen pixels
};
void PrintTo(const Layout& c, std::ostream* out) { *out << c.name; }

// On a 400 x 800 canvas at scale 1: canvas units are pixels, from the bottom-left.
class RectTransformLayoutTest : public ::testing::TestWithParam<Layout> {
 protected:
  Engine engine;
};

TEST_P(RectTransformLayoutTest, PlacesThePivotFromTheAnchorsAndSizesTheRectangle) {
  const Layout& c = GetParam();
  Canvas& canvas = MakeCanvas(engine, 400, 800);
  SceneObject& element = MakeElement(engine, canvas, "element", c.place);
  const RectTransform& rect = *element.GetComponent<RectTransform>();

  ExpectNear(glm::vec2(element.GetTransform().Position()), c.world, "world position");
  ExpectNear(rect.Size(), c.size, "size");
  ExpectNear(glm::vec2(rect.WorldCorners()[0]), c.bottomLeft, "bottom-left corner");
  ExpectNear(glm::vec2(rect.WorldCorners()[2]), c.bottomLeft + c.size, "top-right corner");
  ExpectNear(rect.AnchorOffset(), c.place.anchorOffset, "anchor offset read back");
}

INSTANTIATE_TEST_SUITE_P(
    RectTransform, RectTransformLayoutTest,
    ::testing::Values(
        Layout{"CentreTied",
               {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 50}, {0, 0}},
               {200, 400},
               {100, 50},
               {150, 375}},
        Layout{"TopRightCorner", {{1, 1}, {1, 1}, {1, 1}, {80, 40}, {-10, -20}}, {390, 780}, {80, 40}, {310, 740}},
        Layout{"BottomLeftCorner", {{0, 0}, {0, 0}, {0, 0}, {50, 50}, {30, 60}}, {30, 60}, {50, 50}, {30, 60}},
        Layout{"StretchedAcross",
               {{0, 0.5f}, {1, 0.5f}, {0.5f, 0.5f}, {-40, 100}, {0, 0}},
               {200, 400},
               {360, 100},
               {20, 350}},
        // Stretched both ways with its pivot top-left: the anchor point is the parent's top-left corner.
        Layout{"StretchedWithInset", {{0, 0}, {1, 1}, {0, 1}, {-20, -20}, {10, -10}}, {10, 790}, {380, 780}, {10, 10}},
        Layout{"SplitAnchorsOffCentrePivot",
               {{0.25f, 0.25f}, {0.75f, 0.75f}, {0.25f, 0.75f}, {0, 0}, {0, 0}},
               {150, 500},
               {200, 400},
               {100, 200}}),
    [](const auto& info) { return std::string(info.param.name); });

struct ScreenPoint {
  const char* name;
  float scale;
  float rotationZ;  // degrees
  glm::vec2 screen;
  glm::vec2 local;
  bool inside;
};
void PrintTo(const ScreenPoint& c, std::ostream* out) { *out << c.name; }

// A 100 x 50 element centred at (200, 400) on the 400 x 800 canvas, scaled and turned about its pivot.
class RectTransformScreenPointTest : public ::testing::TestWithParam<ScreenPoint> {
 protected:
  Engine engine;
};

TEST_P(RectTransformScreenPointTest, ConvertsScreenPointsIntoLocalUnits) {
  const ScreenPoint& c = GetParam();
  Canvas& canvas = MakeCanvas(engine, 400, 800);
  SceneObject& element = MakeElement(engine, canvas, "element", {.sizeOffset = {100, 50}});
  element.GetTransform().SetLocalScale(glm::vec3(c.scale));
  element.GetTransform().SetLocalEulerAngles({0, 0, c.rotationZ});
  const RectTransform& rect = *element.GetComponent<RectTransform>();

  glm::vec2 local(-999.0f);
  ASSERT_TRUE(rect.ScreenPointToLocal(c.screen, nullptr, local));
  ExpectNear(local, c.local, "local point");
  EXPECT_EQ(rect.ContainsScreenPoint(c.screen, nullptr), c.inside);
}

INSTANTIATE_TEST_SUITE_P(RectTransform, RectTransformScreenPointTest,
                         ::testing::Values(ScreenPoint{"Plain", 1, 0, {230, 410}, {30, 10}, true},
                                           ScreenPoint{"MinimumCornerInside", 1, 0, {150, 375}, {-50, -25}, true},
                                           ScreenPoint{"MaximumEdgeOutside", 1, 0, {250, 400}, {50, 0}, false},
                                           ScreenPoint{"Scaled", 2, 0, {260, 400}, {30, 0}, true},
                                           ScreenPoint{"Turned", 1, 90, {200, 430}, {30, 0}, true},
                                           ScreenPoint{"TurnedAndScaled", 2, 90, {260, 400}, {0, -30}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RectTransformTest, ChildrenKeepTheirAnchorOffsetsAsTheirParentsChange) {
  Engine engine;
  Canvas& canvas = MakeCanvas(engine, 400, 800);
  // A panel filling the canvas less a margin of 10, with a badge tied to its top-right corner and a dot at its
  // centre inside the badge.
  SceneObject& panel = MakeElement(engine, canvas, "panel", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {-20, -20}, {0, 0}});
  SceneObject& badge =
      MakeElement(engine, *panel.GetComponent<RectTransform>(), "badge", {{1, 1}, {1, 1}, {1, 1}, {60, 60}, {-5, -5}});
  SceneObject& dot = MakeElement(engine, *badge.GetComponent<RectTransform>(), "dot",
                                 {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {10, 10}, {0, 0}});
  const auto position = [](SceneObject& object) { return glm::vec2(object.GetTransform().Position()); };
  ExpectNear(position(badge), {385, 785}, "badge before");
  ExpectNear(position(dot), {355, 755}, "dot before");

  // The screen turns to landscape: the canvas, the panel and everything tied to its corner follow.
  engine.GetSystem<Screen>().SetSize(800, 400);
  canvas.SetReferenceResolution({800, 400});
  ExpectNear(position(badge), {785, 385}, "badge after the screen turned");
  ExpectNear(position(dot), {755, 355}, "dot after the screen turned");

  // The badge grows about its top-right pivot; the dot stays at its centre.
  badge.GetComponent<RectTransform>()->SetSizeOffset({100, 100});
  ExpectNear(position(badge), {785, 385}, "badge after growing");
  ExpectNear(position(dot), {735, 335}, "dot after the badge grew");

  // A move through the transform is the element's position: anchor offsets read it back, and it stays.
  badge.GetTransform().SetPosition({600, 200, 0});
  ExpectNear(badge.GetComponent<RectTransform>()->AnchorOffset(), {-190, -190}, "moved badge");
  panel.GetComponent<RectTransform>()->SetSizeOffset({-40, -40});
  ExpectNear(position(badge), {590, 190}, "moved badge after its panel shrank by 10 a side");
  ExpectNear(glm::vec2(badge.GetTransform().Position()), glm::vec2(dot.GetTransform().Position()) + glm::vec2(50),
             "dot still centred");
}

// An element standing in the world at the origin, facing a camera 10 units in front of it; the 200 x 100 screen
// sees x = +-20 and y = +-10 at that distance with a vertical view of 90 degrees.
TEST(RectTransformTest, ConvertsScreenPointsSeenThroughACamera) {
  Engine engine;
  engine.GetSystem<Screen>().SetSize(200, 100);
  SceneObject& element = engine.CreateObject("sign");
  RectTransform& rect = element.AddComponent<RectTransform>();
  rect.SetSizeOffset({16, 8});  // 32 x 16 world units at scale 2
  element.GetTransform().SetLocalScale({2, 2, 2});
  SceneObject& view = engine.CreateObject("camera");
  view.GetTransform().SetPosition({0, 0, -10});
  Camera& camera = view.AddComponent<Camera>();
  camera.SetFieldOfView(90);

  glm::vec2 local(-999.0f);
  ASSERT_TRUE(rect.ScreenPointToLocal({100, 50}, &camera, local));
  ExpectNear(local, {0, 0}, "centre");
  ASSERT_TRUE(rect.ScreenPointToLocal({200, 75}, &camera, local));
  ExpectNear(local, {10, 2.5f}, "towards the top-right, halved by the element's scale");
  EXPECT_TRUE(rect.ContainsScreenPoint({170, 55}, &camera));   // local (7, 0.5)
  EXPECT_FALSE(rect.ContainsScreenPoint({190, 65}, &camera));  // local (9, 1.5)
  EXPECT_FALSE(rect.ContainsScreenPoint({170, 55}, nullptr)) << "without a camera the point is taken as pixels";
  EXPECT_TRUE(rect.ContainsScreenPoint({10, 4}, nullptr));

  // Turned away, the camera's rays meet the element's plane behind it: no point.
  view.GetTransform().SetEulerAngles({0, 180, 0});
  local = glm::vec2(-999.0f);
  EXPECT_FALSE(rect.ScreenPointToLocal({100, 50}, &camera, local));
  EXPECT_EQ(local, glm::vec2(-999.0f));
}

TEST(RectTransformTest, RefusesAnchorsThatCrossAndValuesThatAreNotFinite) {
  Engine engine;
  Canvas& canvas = MakeCanvas(engine, 400, 800);
  SceneObject& element = MakeElement(engine, canvas, "element", {});
  RectTransform& rect = *element.GetComponent<RectTransform>();
  try {
    rect.SetAnchors({0.6f, 0}, {0.4f, 1});
    FAIL() << "crossed anchors were taken";
  } catch (const InvalidOperationError& error) {
    EXPECT_STREQ(error.what(),
                 "RectTransform::SetAnchors(): element (RectTransform): anchors (0.6, 0) to (0.4, 1) are not finite "
                 "with min <= max");
  }
  EXPECT_THROW(rect.SetSizeOffset({NAN, 1}), InvalidOperationError);
  EXPECT_THROW(rect.SetAnchorOffset({1, INFINITY}), InvalidOperationError);
  EXPECT_EQ(rect.AnchorMin(), glm::vec2(0.5f));
  EXPECT_EQ(rect.SizeOffset(), glm::vec2(100.0f));
  ExpectNear(glm::vec2(element.GetTransform().Position()), {200, 400}, "unmoved");
}

}  // namespace
}  // namespace engine
