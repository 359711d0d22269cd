/*
 * Checks how a camera turns world points into pixels, which camera counts as the main one, and
 * what becomes of values it can't use. The projection cases run through one parameterised test,
 * which compares the camera's own point methods with worked figures and then repeats the sum
 * through the view and projection matrices, so that the two routes can't drift apart. The other
 * tests build their own Engine; bad values reach the camera both through setters, which throw, and
 * through JSON, where the fault is reported and the camera is made all the same.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <glm/gtc/quaternion.hpp>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/MathUtils.h"
#include "engine/data/AssetDatabase.h"
#include "engine/data/Instantiate.h"
#include "engine/data/TypeRegistry.h"
#include "engine/render/Camera.h"
#include "engine/render/RegisterRenderTypes.h"
#include "engine/render/Screen.h"
#include "tests/support/ReportCapture.h"
#include "tests/support/ScratchFolder.h"

namespace engine {
namespace {

// One case: a camera's pose and view, a world point, and the two answers expected for it. In Moved
// the camera stands at (0, 2, -5), so the point (4, 2, 5) is (4, 0, 10) to the camera; x is 4 / (2
// * 10) = 0.2 of the half width, which gives pixel 100 + 0.2 * 100 = 120.
struct Projection {
  const char* name;
  glm::vec3 cameraPosition;
  glm::vec3 cameraEuler;  // degrees
  float fieldOfView;
  // In fractions of the screen, not pixels.
  Rect viewport;
  glm::vec3 point;
  glm::vec3 local;   // x right, y up, z forward
  glm::vec3 screen;  // pixels from the bottom-left, and the depth
};

// A 200 x 100 screen; a 90 degree vertical view sees y = +-z and, at aspect 2, x = +-2z.
class CameraProjectionTest : public ::testing::TestWithParam<Projection> {
 protected:
  Engine engine;
};

// The tolerance is absolute, a thousandth of a unit or of a pixel alike.
void ExpectNear(const glm::vec3& actual, const glm::vec3& expected, const char* what) {
  EXPECT_NEAR(actual.x, expected.x, 1e-3f) << what;
  EXPECT_NEAR(actual.y, expected.y, 1e-3f) << what;
  EXPECT_NEAR(actual.z, expected.z, 1e-3f) << what;
}

TEST_P(CameraProjectionTest, ProjectsWorldPointsToPixelsWithDepth) {
  const Projection& c = GetParam();
  // The expected pixels and the aspect of 2 both follow from this size, so it is set before
  // anything is projected.
  engine.GetSystem<Screen>().SetSize(200, 100);
  SceneObject& object = engine.CreateObject("camera");
  object.GetTransform().SetPositionAndRotation(c.cameraPosition, EulerToRotation(c.cameraEuler));
  object.GetTransform().SetLocalScale({3, 0.5f, 2});  // the view ignores scale
  Camera& camera = object.AddComponent<Camera>();
  camera.SetFieldOfView(c.fieldOfView);
  camera.SetViewportRect(c.viewport);

  ExpectNear(camera.WorldToCameraLocal(c.point), c.local, "camera local");
  ExpectNear(camera.WorldToScreenPoint(c.point), c.screen, "screen point");

  // The renderer's matrices put the point on the same pixel, with the depth as w.
  const glm::vec4 clip = camera.ProjectionMatrix() * camera.ViewMatrix() * glm::vec4(c.point, 1.0f);
  // PixelRect is the viewport after cutting, so ndc -1..1 spreads over the pixels that are left:
  // in CutAtTheEdge ndc x is 0 and lands on 150 + 1 * 0.5 * 50 = 175.
  const Rect pixels = camera.PixelRect();
  // w keeps its sign. BehindMirrored has clip x = 10 / 2 = 5 and w = -10, so ndc x is -0.5 and the
  // pixel is 50, left of the centre although the point is to the right.
  const glm::vec2 ndc = glm::vec2(clip) / clip.w;
  const glm::vec3 fromMatrices(pixels.x + (ndc.x + 1) * 0.5f * pixels.width,
                               pixels.y + (ndc.y + 1) * 0.5f * pixels.height, clip.w);
  ExpectNear(fromMatrices, c.screen, "through the matrices");
}

const Rect kWhole{0, 0, 1, 1};

INSTANTIATE_TEST_SUITE_P(
    Camera, CameraProjectionTest,
    ::testing::Values(
        Projection{"Centre", {0, 0, 0}, {0, 0, 0}, 90, kWhole, {0, 0, 10}, {0, 0, 10}, {100, 50, 10}},
        Projection{"RightEdge", {0, 0, 0}, {0, 0, 0}, 90, kWhole, {20, 0, 10}, {20, 0, 10}, {200, 50, 10}},
        Projection{"TopEdge", {0, 0, 0}, {0, 0, 0}, 90, kWhole, {0, 10, 10}, {0, 10, 10}, {100, 100, 10}},
        Projection{"LowerLeft", {0, 0, 0}, {0, 0, 0}, 90, kWhole, {-10, -5, 10}, {-10, -5, 10}, {50, 25, 10}},
        Projection{"OffScreen", {0, 0, 0}, {0, 0, 0}, 90, kWhole, {40, -20, 5}, {40, -20, 5}, {500, -150, 5}},
        // Behind the camera the division by a negative depth mirrors the point through the centre.
        Projection{"BehindMirrored", {0, 0, 0}, {0, 0, 0}, 90, kWhole, {10, 5, -10}, {10, 5, -10}, {50, 25, -10}},
        Projection{"Moved", {0, 2, -5}, {0, 0, 0}, 90, kWhole, {4, 2, 5}, {4, 0, 10}, {120, 50, 10}},
        // Heading 90 looks along +x; its right is -z.
        Projection{"Heading90", {0, 0, 0}, {0, 90, 0}, 90, kWhole, {10, 0, -10}, {10, 0, 10}, {150, 50, 10}},
        // Pitched down 30 degrees: a point straight below the camera's view axis at distance 10.
        Projection{
            "PitchedDown", {0, 10, 0}, {30, 0, 0}, 90, kWhole, {0, 10 - 5, 8.660254f}, {0, 0, 10}, {100, 50, 10}},
        Projection{"Narrow", {0, 0, 0}, {0, 0, 0}, 60, kWhole, {0, 5.773503f, 10}, {0, 5.773503f, 10}, {100, 100, 10}},
        // The right half of the screen: 100 x 100 pixels from x = 100, aspect 1.
        Projection{
            "RightHalf", {0, 0, 0}, {0, 0, 0}, 90, Rect{0.5f, 0, 0.5f, 1}, {5, 0, 10}, {5, 0, 10}, {175, 50, 10}},
        // A viewport running past the screen's edge is cut there: 50 x 100 pixels from x = 150.
        Projection{
            "CutAtTheEdge", {0, 0, 0}, {0, 0, 0}, 90, Rect{0.75f, 0, 0.5f, 1}, {0, 0, 10}, {0, 0, 10}, {175, 50, 10}}),
    [](const ::testing::TestParamInfo<Projection>& info) { return info.param.name; });

// Main goes by the order of switching on, not of creation: once switched off and on again, the
// first camera waits behind the second and leads again when that one is gone.
TEST(CameraTest, TheMainCameraIsTheFirstSwitchedOn) {
  Engine engine;
  EXPECT_EQ(Camera::Main(engine), nullptr);
  Camera& first = engine.CreateObject("first").AddComponent<Camera>();
  Camera& second = engine.CreateObject("second").AddComponent<Camera>();
  EXPECT_EQ(Camera::Main(), &first);
  first.SetEnabled(false);
  EXPECT_EQ(Camera::Main(), &second);
  first.SetEnabled(true);
  EXPECT_EQ(Camera::Main(), &second) << "switched on again, it comes after";
  engine.Destroy(second.GetSceneObject());
  // A frame runs between Destroy and the check, so the test doesn't demand that the camera leave
  // at once.
  engine.RunFrame(0.02);
  EXPECT_EQ(Camera::Main(), &first);
}

TEST(CameraTest, BadValuesAreRefusedByTheSettersAndDefaultedFromDesignerData) {
  Engine engine;
  Camera& camera = engine.CreateObject("cam").AddComponent<Camera>();
  // The type's name is taken from the component, so the expected message holds whatever text
  // TypeName gives.
  const std::string owner = "cam (" + camera.TypeName() + ")";
  EXPECT_EQ(camera.PixelRect(), (Rect{0, 0, Screen::kDefaultWidth, Screen::kDefaultHeight}));
  try {
    // The near plane is at 0.3, so a far plane at 0.1 would lie in front of it. The throw must
    // leave the old distance in place, which the check for 1000 below confirms.
    camera.SetFarClipPlane(0.1f);
    FAIL() << "no error";
  } catch (const InvalidOperationError& error) {
    EXPECT_EQ(std::string(error.what()), "Camera::SetFarClipPlane(): " + owner +
                                             ": 0.1 is not a finite distance beyond the near clip plane at 0.3");
  }
  // Half of 180 degrees has no finite tangent to build a projection from.
  EXPECT_THROW(camera.SetFieldOfView(180), InvalidOperationError);
  // This rect starts at the screen's right edge, so cutting it to the screen would leave no width.
  EXPECT_THROW(camera.SetViewportRect({1, 0, 1, 1}), InvalidOperationError);
  EXPECT_THROW(engine.GetSystem<Screen>().SetSize(0, 10), InvalidOperationError);
  EXPECT_EQ(camera.FarClipPlane(), 1000.0f);
  camera.SetFarClipPlane(80);
  EXPECT_EQ(camera.FarClipPlane(), 80.0f);

  const testsupport::ScratchFolder scratch("jetstack-camera");
  const std::filesystem::path& folder = scratch.Path();
  // A near plane of 2 is fine by itself; it is the far plane of 1 that falls short of it. The
  // other two fields are good and must survive.
  std::ofstream(folder / "camera.json") << R"({"type": "Template", "root": {"name": "Race camera", "components": [
    {"type": "Camera", "fieldOfView": 50, "nearClipPlane": 2, "farClipPlane": 1,
     "viewportRect": {"x": 0, "y": 0.5, "width": 1, "height": 0.5}}]}})";
  TypeRegistry registry;
  RegisterDataTypes(registry);
  RegisterRenderTypes(registry);
  AssetDatabase database(folder, registry);
  // Capturing starts before Instantiate, or the report made while the component is set up would be
  // missed.
  testsupport::ReportCapture reports;
  SceneObject& raceCamera = Instantiate(database.Load<Template>("camera.json"));
  std::filesystem::remove_all(folder);
  const Camera& loaded = *raceCamera.GetComponent<Camera>();
  const std::string loadedOwner = "Race camera (" + camera.TypeName() + ")";
  ASSERT_EQ(reports.lines.size(), 1u);
  // The owner stands here twice: once in front of the report and once inside the setter's own
  // message.
  EXPECT_EQ(reports.lines[0], loadedOwner + ": Camera::SetFarClipPlane(): " + loadedOwner +
                                  ": 1 is not a finite distance beyond the near clip plane at 2");
  EXPECT_EQ(loaded.FieldOfView(), 50.0f);
  // Both planes fall back together, although the message blames the far one alone.
  EXPECT_EQ(loaded.NearClipPlane(), 0.3f);
  EXPECT_EQ(loaded.FarClipPlane(), 1000.0f);
  // The upper half of the default 1080 x 1920 screen: y = 0.5 * 1920 = 960, counted from the
  // bottom.
  EXPECT_EQ(loaded.PixelRect(), (Rect{0, 960, 1080, 960}));
  EXPECT_EQ(Camera::Main(), &camera) << "a camera with bad data still joins the screen";
}

}  // namespace
}  // namespace engine
