#include <gtest/gtest.h>

#include <string>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "game/ui/WorldPositionUIFollower.h"

namespace game {
namespace {

class Marker : public WorldPositionUIFollower {
 public:
  void Place(const glm::vec3& position) { UpdateWorldPosition(position); }
};

struct PlacementCase {
  const char* name;
  glm::vec3 world;
  glm::vec2 markerSize;
  glm::vec2 expected;  // screen pixels of the marker's pivot
};

// A camera at the origin looking along +z with a vertical field of view of 60 degrees on a 1080 x 1920 screen:
// 960 / tan(30 deg) = 1662.77 pixels per unit of sideways offset at a depth of 1. Markers pivot at their middle.
class PlacementTest : public testing::TestWithParam<PlacementCase> {
 protected:
  PlacementTest() {
    engine::SceneObject& canvas = engine.CreateObject("Canvas");
    canvas.AddComponent<engine::RectTransform>();
    canvas.AddComponent<engine::Canvas>();
    camera = &engine.CreateObject("Camera").AddComponent<engine::Camera>();
    camera->SetFieldOfView(60);
    engine::SceneObject& object = engine.CreateObject("Marker", &canvas.GetTransform());
    rect = &object.AddComponent<engine::RectTransform>();
    marker = &object.AddComponent<Marker>();
    marker->cam = camera;
  }

  engine::Engine engine;
  engine::Camera* camera = nullptr;
  engine::RectTransform* rect = nullptr;
  Marker* marker = nullptr;
};

TEST_P(PlacementTest, PutsTheMarkerOverThePositionOrOnTheEdgeTowardsIt) {
  const PlacementCase& c = GetParam();
  rect->SetSize(c.markerSize);
  marker->Place(c.world);
  const glm::vec3 at = marker->GetTransform().Position();
  EXPECT_NEAR(at.x, c.expected.x, 0.05f);
  EXPECT_NEAR(at.y, c.expected.y, 0.05f);
  EXPECT_EQ(at.z, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Positions, PlacementTest,
    testing::Values(
        PlacementCase{"ahead_on_screen", {0, 0, 10}, {100, 100}, {540, 960}},
        PlacementCase{"ahead_off_to_the_right_level_with_the_centre", {100, 0, 10}, {100, 100}, {1030, 960}},
        // Slope 1 from the centre: the right edge (540 px away) comes before the top (960 px away).
        PlacementCase{"ahead_beyond_the_top_right_corner", {10, 10, 10}, {100, 100}, {1030, 1500}},
        PlacementCase{"ahead_below_the_bottom", {0, -100, 10}, {100, 100}, {540, 50}},
        // Mirrored to (-291, 960): outside, so straight to the left edge.
        PlacementCase{"behind_to_the_left", {-5, 0, -10}, {100, 100}, {50, 960}},
        // Mirrored to (540, 1126): inside, so pushed out upwards from the centre.
        PlacementCase{"behind_and_above", {0, 1, -10}, {100, 100}, {540, 1870}},
        PlacementCase{"on_the_camera_plane_to_the_right", {3, 0, 0}, {100, 100}, {1030, 960}},
        PlacementCase{"at_the_camera_itself", {0, 0, 0}, {100, 100}, {540, 960}},
        PlacementCase{"a_marker_wider_than_the_screen_keeps_the_lower_bound", {0, 0, 10}, {2000, 100}, {1000, 960}}),
    [](const testing::TestParamInfo<PlacementCase>& info) { return std::string(info.param.name); });

TEST(WorldPositionUIFollowerTest, WithoutACameraItTakesTheMainOneBeforeTheFirstFrame) {
  engine::Engine engine;
  engine::Camera& main = engine.CreateObject("Camera").AddComponent<engine::Camera>();
  engine::SceneObject& object = engine.CreateObject("Marker");
  object.AddComponent<engine::RectTransform>();
  Marker& marker = object.AddComponent<Marker>();
  engine.RunFrame(engine.FixedDeltaTime());
  EXPECT_EQ(marker.cam.Get(), &main);
}

}  // namespace
}  // namespace game
