/*
 * Runs a camera controller frame by frame in a bare engine and compares where the camera ends up
 * with positions worked out by hand; a final test plays the shipped scene headless. Most tests
 * first build a target and a camera through the fixture, run one frame so the camera settles, then
 * ask for a glide, a new target or a shake and check the position after each further frame.
 * Table-driven suites share that fixture, and each row carries the results expected per frame.
 * Time moves only by the step handed to a frame, so a step of zero shows what happens while time
 * stands still.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <glm/glm.hpp>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/data/AnimationCurve.h"
#include "engine/data/AssetDatabase.h"
#include "engine/data/AssetError.h"
#include "engine/data/Instantiate.h"
#include "engine/data/PreferenceStore.h"
#include "engine/data/Template.h"
#include "engine/data/TypeRegistry.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "game/data/Inventory.h"
#include "game/race/GameplayManager.h"
#include "game/race/HeadlessGame.h"
#include "game/race/RegisterGameTypes.h"
#include "game/racers/HumanCharacter.h"
#include "game/ui/CameraController.h"
#include "game/ui/RegisterUiTypes.h"
#include "tests/support/AllocationCounter.h"

namespace game {
namespace {

constexpr glm::vec3 kTargetAt{10.0f, 0.0f, 0.0f};
// Differs from the target's place plus the offsets used here, so a camera that was never moved can
// be told from one that follows: with offset (0, 2, -3) a follower stands at (10, 2, -3).
constexpr glm::vec3 kCameraAt{0.0f, 5.0f, -5.0f};

// A target and a camera whose controller is made with the given values (its creation step runs after they are set).
class CameraControllerTest : public testing::Test {
 protected:
  // The target object is made even when the controller is not given it, so a test can move it and
  // see that the camera ignores it. A second call adds a new pair to the same engine and points
  // the fixture at that pair.
  void Make(bool withTarget, glm::vec3 offset, bool autoOffset = false) {
    target = &engine.CreateObject("Target");
    target->GetTransform().SetPosition(kTargetAt);
    camera = &engine.CreateObject("Camera");
    camera->GetTransform().SetPosition(kCameraAt);
    // Holds back the controller's creation step until the object is switched on again below;
    // otherwise it would run with no target and autoOffset still false.
    camera->SetActive(false);
    controller = &camera->AddComponent<CameraController>();
    if (withTarget) controller->target = target;
    controller->offset = offset;
    controller->autoOffset = autoOffset;
    camera->SetActive(true);
  }
  // Returns a copy taken after the frame, so it can be kept and compared with later frames.
  glm::vec3 Frame(double dt) {
    engine.RunFrame(dt);
    return camera->GetTransform().Position();
  }

  engine::Engine engine;
  // The engine owns the objects; these pointers only refer to them and are null until Make has
  // run.
  engine::SceneObject* target = nullptr;
  engine::SceneObject* camera = nullptr;
  CameraController* controller = nullptr;
};

// Compares each axis on its own, allowing for float rounding. The label tells table rows apart,
// since failures are reported from inside this helper.
void ExpectNear(const glm::vec3& actual, const glm::vec3& expected, const char* what) {
  EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
  EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
  EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
}

struct CreationCase {
  const char* name;
  bool withTarget;
  bool autoOffset;
  glm::vec3 offset;
  glm::vec3 firstFrame;  // camera position after the first frame
};

class CreationTest : public CameraControllerTest, public testing::WithParamInterface<CreationCase> {};

TEST_P(CreationTest, PlacesTheCameraOnTheFirstFrame) {
  const CreationCase& c = GetParam();
  Make(c.withTarget, c.offset, c.autoOffset);
  ExpectNear(Frame(0.02), c.firstFrame, c.name);
  // The target moves: a followed one drags the camera, a camera without one keeps still.
  target->GetTransform().SetPosition(kTargetAt + glm::vec3(0, 0, 3));
  // The full 3 units must show within a single frame, so plain following has no lag. In the first
  // case the camera goes from (10, 2, -3) to (10, 2, 0); with autoOffset it goes from (0, 5, -5)
  // to (0, 5, -2).
  ExpectNear(Frame(0.02), c.firstFrame + (c.withTarget ? glm::vec3(0, 0, 3) : glm::vec3(0)), c.name);
}

// The autoOffset row also passes an offset, which must lose to the one taken from the placement:
// (0, 5, -5) - (10, 0, 0) = (-10, 5, -5). Tests are named by index because the labels hold spaces,
// which test names do not allow.
INSTANTIATE_TEST_SUITE_P(
    Cases, CreationTest,
    testing::Values(CreationCase{"target and offset", true, false, {0, 2, -3}, kTargetAt + glm::vec3(0, 2, -3)},
                    CreationCase{"autoOffset keeps the scene placement", true, true, {0, 2, -3}, kCameraAt},
                    CreationCase{"no target keeps the scene placement", false, false, {0, 2, -3}, kCameraAt}),
    [](const auto& info) { return std::string("Case") + std::to_string(info.index); });

// Kept in a function static so that its address stays valid for the case table, which stores a
// pointer to it.
const engine::AnimationCurve& HalfwayCurve() {  // linear from 0 to 0.5: never reaches 1
  static const engine::AnimationCurve curve({{0.0f, 0.0f, 0.5f, 0.5f}, {1.0f, 0.5f, 0.5f, 0.5f}});
  return curve;
}

struct TransitionCase {
  const char* name;
  float duration;
  const engine::AnimationCurve* curve;
  double dt;
  // The length also sets how many frames are run, and a last entry of exactly 1 asks for the extra
  // checks that the glide is over.
  std::vector<float> weights;  // share of the way from the old offset to the new one after each frame
};

class TransitionTest : public CameraControllerTest, public testing::WithParamInterface<TransitionCase> {};

TEST_P(TransitionTest, GlidesAlongTheCurveAndEndsExactlyOnTheNewOffset) {
  const TransitionCase& c = GetParam();
  const glm::vec3 from{0, 2, -4}, to{0, 6, -12};
  Make(true, from);
  // Lets the camera come to rest on the old offset, so the glide has a known start.
  Frame(0.02);
  controller->ChangeOffset(to, c.duration, c.curve);
  for (float w : c.weights) {
    const glm::vec3 at = Frame(c.dt);
    // At weight 0.5 the offset is (0, 4, -8), which puts the camera at (10, 4, -8).
    ExpectNear(at, kTargetAt + from + (to - from) * w, c.name);
  }
  if (!c.weights.empty() && c.weights.back() == 1.0f) {
    EXPECT_FALSE(controller->InTransition()) << c.name;
    // Compared exactly, unlike the frames before: the end must be the offset itself, not a blend
    // that comes close to it.
    EXPECT_EQ(camera->GetTransform().Position(), kTargetAt + to) << c.name;
  }
}

// The halfway curve gives 0.375 at 0.75 s, then the fourth frame uses up the duration and the
// camera jumps to weight 1. The second frame of the negative duration shows that it stays there.
INSTANTIATE_TEST_SUITE_P(
    Cases, TransitionTest,
    testing::Values(
        // 3t^2 - 2t^3 at 0.25, 0.5 and 0.75.
        TransitionCase{"default curve", 1.0f, nullptr, 0.25, {0.15625f, 0.5f, 0.84375f, 1.0f}},
        TransitionCase{"zero duration ends on the next frame", 0.0f, nullptr, 0.02, {1.0f}},
        TransitionCase{"zero duration ends even while time stands still", 0.0f, nullptr, 0.0, {1.0f}},
        TransitionCase{"negative duration ends on the next frame", -1.0f, nullptr, 0.02, {1.0f, 1.0f}},
        TransitionCase{
            "a curve short of 1 still ends on the offset", 1.0f, &HalfwayCurve(), 0.25, {0.125f, 0.25f, 0.375f, 1.0f}},
        TransitionCase{"time standing still holds the glide", 1.0f, nullptr, 0.0, {0.0f, 0.0f, 0.0f}}),
    [](const auto& info) { return std::string("Case") + std::to_string(info.index); });

TEST_F(CameraControllerTest, ANewOffsetMidGlideStartsFromWhereTheCameraIs) {
  Make(true, {0, 2, -4});
  Frame(0.02);
  controller->ChangeOffset({0, 6, -12}, 1.0f);
  // A quarter of the way in time is 0.15625 on the default curve, so the camera is at (10, 2.625,
  // -5.25), on neither of the two offsets.
  const glm::vec3 reached = Frame(0.25);
  controller->ChangeOffset({0, 0, 0}, 0.25f);
  // A frame without time shows the start of the new glide; starting from either requested offset
  // instead would show as a jump.
  ExpectNear(Frame(0.0), reached, "no jump at the restart");
  ExpectNear(Frame(0.25), kTargetAt, "ends on the newest offset");
}

TEST_F(CameraControllerTest, ChangeTargetGlidesFromTheCameraToTheRestingOffsetBehindTheNewTarget) {
  const glm::vec3 resting{0, 2, -4};
  Make(true, resting);
  const glm::vec3 before = Frame(0.02);
  engine::SceneObject& other = engine.CreateObject("Other");
  other.GetTransform().SetPosition({-20, 0, 7});
  controller->ChangeTarget(&other, 0.5f);
  // To stay at (10, 2, -4) the glide has to begin from the camera's offset to the new target, (30,
  // 2, -11), rather than from the resting one.
  ExpectNear(Frame(0.0), before, "no jump");
  Frame(0.25);
  // Two frames of 0.25 s use up the 0.5 s, and the camera rests at (-20, 2, 3).
  ExpectNear(Frame(0.25), glm::vec3(-20, 0, 7) + resting, "at rest behind the new target");

  // No target: following stops and the camera keeps still while the old target moves.
  controller->ChangeTarget(nullptr);
  const glm::vec3 still = camera->GetTransform().Position();
  other.GetTransform().SetPosition({100, 0, 0});
  ExpectNear(Frame(0.02), still, "target cleared");

  // A destroyed target leaves the camera at its last position.
  controller->ChangeTarget(target, 0.0f);
  // The resting offset has outlived both the glide and the time without a target.
  ExpectNear(Frame(0.02), kTargetAt + resting, "following again");
  // The fixture's own pointer must not be used after this; the frames below read only the camera.
  engine.Destroy(*target);
  ExpectNear(Frame(0.02), kTargetAt + resting, "the target is gone");
  ExpectNear(Frame(0.02), kTargetAt + resting, "still gone");
}

struct ShakeCase {
  const char* name;
  float first;     // duration of a first shake (0: none)
  float duration;  // the shake asked for after one frame of the first
  double dt;
  // Its length sets the number of frames run; false means exactly at rest, not merely close to it.
  std::vector<bool> jitters;  // per frame after the second call
};

class ShakeTest : public CameraControllerTest, public testing::WithParamInterface<ShakeCase> {};

TEST_P(ShakeTest, JittersByUpToTheFullAmountUntilItsTimeIsUsedUp) {
  const ShakeCase& c = GetParam();
  const float amount = 2.0f;
  Make(true, {0, 2, -4});
  // The target stands still throughout, so any distance from this point comes from the shake
  // alone.
  const glm::vec3 rest = Frame(0.02);
  if (c.first > 0) {
    controller->Shake(c.first, amount);
    Frame(0.02);
  }
  // Called for zero and negative durations too, as that is how those rows stop the shake already
  // running.
  controller->Shake(c.duration, amount);
  for (std::size_t i = 0; i < c.jitters.size(); ++i) {
    const float away = glm::length(Frame(c.dt) - rest);
    if (c.jitters[i]) {
      EXPECT_GT(away, 0.0f) << c.name << " frame " << i;
      EXPECT_LE(away, amount + 1e-4f) << c.name << " frame " << i;
    } else {
      // Exact equality shows that the jitter does not build up in the camera's position: once it
      // ends, nothing of it is left.
      EXPECT_EQ(away, 0.0f) << c.name << " frame " << i;
    }
  }
}

// A frame that begins with time left jitters. For 0.5 s in 0.2 s frames, 0.5, 0.3 and 0.1 s are
// left at the first three, and nothing at the fourth. The 0.03 s shake gets two frames in the same
// way, although the 5 s shake it replaced had far more time left.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShakeTest,
    testing::Values(ShakeCase{"0.5 s in 0.2 s frames", 0, 0.5f, 0.2, {true, true, true, false, false}},
                    ShakeCase{"time standing still keeps jittering", 0, 0.1f, 0.0, {true, true, true, true}},
                    ShakeCase{"zero stops a running shake", 5.0f, 0.0f, 0.02, {false, false}},
                    ShakeCase{"negative stops a running shake", 5.0f, -1.0f, 0.02, {false}},
                    ShakeCase{"a new shake replaces the old one", 5.0f, 0.03f, 0.02, {true, true, false}}),
    [](const auto& info) { return std::string("Case") + std::to_string(info.index); });

TEST_F(CameraControllerTest, BoundsPullTheCameraToTheNearestPointOfTheBoxOnTheFirstFrame) {
  Make(false, {0, 0, 0});
  // Bounds hold without a target too. From (0, 5, -5), x is already inside, y comes down to 2 and
  // z goes up to -1.
  controller->bounds = engine::Bounds::FromMinMax({-1, 0, -1}, {1, 2, 1});
  ExpectNear(Frame(0.02), {0, 2, -1}, "clamped");

  // Large enough that squaring a coordinate overflows a float, yet the camera must still arrive
  // exactly.
  const glm::vec3 far{1e30f, -1e30f, 3e20f};
  Make(true, far);
  Frame(0.02);
  EXPECT_EQ(camera->GetTransform().Position(), kTargetAt + far) << "default bounds never clamp";
}

TEST_F(CameraControllerTest, ASteadyFrameWithAGlideAndAShakeAllocatesNothing) {
  Make(true, {0, 2, -4});
  Frame(0.02);
  // Glide and shake both last 100 s, while the measured loop covers only 1 s, so neither can end
  // during it.
  controller->ChangeOffset({0, 8, -8}, 100.0f);
  controller->Shake(100.0f);
  // Runs one frame with both effects active before counting starts, leaving first-use allocations
  // out of the count.
  Frame(0.02);
  testsupport::AllocationScope scope;
  for (int i = 0; i < 50; ++i) {
    target->GetTransform().SetPosition({0, 0, static_cast<float>(i)});
    Frame(0.02);
  }
  EXPECT_EQ(scope.Count(), 0u);
  // Guards against a hollow pass: the glide was still running while allocations were counted.
  EXPECT_TRUE(controller->InTransition());
}

TEST_F(CameraControllerTest, DesignerDataSetsTargetOffsetAndBounds) {
  // The trailing X characters are replaced in place, so mkdtemp needs this writable string; the
  // unique name keeps simultaneous runs apart.
  std::string pattern = (std::filesystem::temp_directory_path() / "jetstack-camera-XXXXXX").string();
  const std::filesystem::path folder = mkdtemp(pattern.data());
  // Each stream is a temporary that closes at the end of its statement, so the text is on disk
  // before the database reads it.
  std::ofstream(folder / "rig.json") << R"({"type": "Template", "root": {"name": "Rig", "children": [
    {"name": "Player", "id": "player"},
    {"name": "Camera", "components": [{"type": "CameraController", "target": {"ref": "player"},
      "offset": [0, 6, -8], "autoOffset": true, "bounds": {"center": [0, 1, 0], "extents": [5, 1, 5]}}]}]}})";
  std::ofstream(folder / "open.json") << R"({"type": "Template", "root": {"name": "Camera",
    "components": [{"type": "CameraController", "bounds": {"center": [0, 1, 0]}}]}})";
  std::ofstream(folder / "bad.json") << R"({"type": "Template", "root": {"name": "Camera",
    "components": [{"type": "CameraController", "bounds": {"size": [1, 1, 1]}}]}})";
  engine::TypeRegistry registry;
  engine::RegisterDataTypes(registry);
  RegisterUiTypes(registry);
  engine::AssetDatabase database(folder, registry);

  engine::SceneObject& rig = engine::Instantiate(database.Load<engine::Template>("rig.json"));
  const auto& read = *rig.GetTransform().GetChild(1).GetSceneObject().GetComponent<CameraController>();
  EXPECT_EQ(read.target.Get(), &rig.GetTransform().GetChild(0).GetSceneObject());
  // Neither object is given a position, so the camera's placement relative to the player is zero,
  // and that replaces the (0, 6, -8) in the data.
  EXPECT_EQ(read.offset, glm::vec3(0, 0, 0)) << "autoOffset takes the placement";
  EXPECT_TRUE(read.autoOffset);
  // The center (0, 1, 0) minus and plus the extents (5, 1, 5).
  EXPECT_EQ(read.bounds.Min(), glm::vec3(-5, 0, -5));
  EXPECT_EQ(read.bounds.Max(), glm::vec3(5, 2, 5));

  engine::SceneObject& open = engine::Instantiate(database.Load<engine::Template>("open.json"));
  // Bounds given only a center stay open in all directions instead of shrinking to a point.
  EXPECT_EQ(open.GetComponent<CameraController>()->bounds.extents, glm::vec3(std::numeric_limits<float>::infinity()));
  try {
    database.Load<engine::Template>("bad.json");
    // Without this the test would pass when the unknown key is silently accepted.
    ADD_FAILURE() << "loaded";
  } catch (const engine::AssetError& error) {
    // The message has to name the offending key, so that a designer can find it.
    EXPECT_NE(std::string(error.what()).find("size"), std::string::npos) << error.what();
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace game

namespace game {
namespace {

// The race camera of the shipped scene: behind and above the player's racer with the racer in the middle of the
// picture, held where the gameplay manager puts it under the racer (its "Camera offset"), so nothing else moves it.
TEST(ShippedCameraTest, FollowsThePlayerFromBehindAtTheCameraOffset) {
  engine::TypeRegistry registry;
  RegisterGameTypes(registry);
  engine::AssetDatabase assets(JETSTACK_SOURCE_ASSETS, registry);
  // The process id gives each test process its own preference file.
  const std::filesystem::path prefs =
      std::filesystem::temp_directory_path() / ("jetstack-camera-test-" + std::to_string(getpid()) + ".json");
  engine::PreferenceStore store(prefs);
  {
    // The inner scope ends the game before the inventory is cleared and its preference file
    // removed.
    HeadlessGame game(assets, store, 0);
    engine::Engine& engine = game.Engine();
    GameplayManager& manager = game.Gameplay();
    const engine::Camera& camera = *manager.gameCamera;
    const engine::Transform& view = camera.GetTransform();
    const engine::Transform& racer = manager.player->GetTransform();
    const engine::Screen& screen = engine.GetSystem<engine::Screen>();
    manager.StartGame();

    for (int frame = 0; frame < 50; ++frame) engine.RunFrame(engine.FixedDeltaTime());  // 1 s on the start ground
    // As a child of the racer, the camera's local position is its offset, which the next check
    // relies on.
    EXPECT_EQ(view.Parent(), &racer);
    EXPECT_NEAR(glm::distance(view.LocalPosition(), glm::vec3(0, 5.2f, -7)), 0.0f, 1e-4f)
        << "the camera left the offset it was given";
    const glm::vec3 behind = racer.Position() - view.Position();
    // Only the ground plane counts here: the flattened direction from camera to racer must match
    // the racer's heading, and 0.99 allows about 8 degrees.
    EXPECT_GT(glm::dot(glm::normalize(glm::vec2(behind.x, behind.z)), glm::vec2(racer.Forward().x, racer.Forward().z)),
              0.99f)
        << "the camera is not behind the racer";
    // The vector runs from camera to racer, so its y is negative when the camera is higher; the
    // offset gives about 5.2 with the racer upright.
    EXPECT_GT(-behind.y, 3.0f) << "the camera is not above the racer";
    const glm::vec3 seen = camera.WorldToScreenPoint(racer.Position() + glm::vec3(0, 1, 0));
    // Only the horizontal place is checked, to within 5% of the screen width on either side of the
    // middle.
    EXPECT_NEAR(seen.x, screen.Width() / 2.0f, screen.Width() * 0.05f) << "the racer is off the middle";
  }
  // The inventory is reached through static calls rather than through the game object, so it is
  // emptied here for tests that follow in the same process.
  Inventory::ClearAll();
  std::filesystem::remove(prefs);
}

}  // namespace
}  // namespace game
