/*
 * Draws small scenes through real GL and judges the pictures by their pixels. The fixture holds
 * the engine, the materials, the platform and the renderer; a test adds a camera and boxes, Draw
 * runs one frame and renders it into a Picture, and PixelAt reads colours, often at points the
 * camera itself has projected. Colours are checked against loose bounds, each other or a second
 * picture rather than exact values. The batching test reads the renderer's statistics instead, and
 * the last test does without the fixture to check RenderToImage and SavePng by themselves.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <glm/geometric.hpp>
#include <string>

#include "engine/anim/ParticleEmitter.h"
#include "engine/core/Engine.h"
#include "engine/core/Errors.h"
#include "engine/core/MathUtils.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/RenderToImage.h"
#include "engine/platform/SdlPlatform.h"
#include "engine/render/BlobShadow.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/ReportCapture.h"
#include "tests/support/ScratchFolder.h"

namespace engine {
namespace {

constexpr int kWidth = 90, kHeight = 160;  // portrait, as on a phone

// Gives red, green and blue as 0..1 and drops alpha. In a picture 160 high, screen y 0 reads row
// 159 and y 159 reads row 0. A point outside the picture reads the nearest edge pixel.
glm::vec3 PixelAt(const Picture& image, glm::vec2 screen) {
  // Screen points count from the bottom; image rows from the top.
  const int x = std::clamp(static_cast<int>(screen.x), 0, image.width - 1);
  const int y = std::clamp(image.height - 1 - static_cast<int>(screen.y), 0, image.height - 1);
  const std::uint8_t* p = image.At(x, y);
  return glm::vec3(p[0], p[1], p[2]) / 255.0f;
}

// A code-built scene in a hidden window on the offscreen driver. No GL here fails the test: it never skips.
class RendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const WindowSettings settings{.width = kWidth, .height = kHeight, .vsync = false, .hidden = true};
    try {
      // The platform comes first because the renderer needs the GL context it makes.
      platform.Init(engine, settings);
      renderer.Init();
    } catch (const std::exception& error) {
      // A fatal failure in SetUp keeps the test's body from running, so no test goes on with a
      // renderer that isn't ready.
      FAIL() << "no GL on this machine: " << error.what();
    }
    // The same size as the pictures drawn below, so what WorldToScreenPoint returns can be used as
    // a pixel in them.
    engine.GetSystem<Screen>().SetSize(kWidth, kHeight);
    red.color = {1.0f, 0.05f, 0.05f, 1.0f};
    grey.color = {0.6f, 0.6f, 0.6f, 1.0f};
    white.color = {1.0f, 1.0f, 1.0f, 1.0f};
  }

  // The far plane defaults to 100 here, not to the camera's own 1000.
  Camera& AddCamera(const glm::vec3& position, const glm::vec3& euler, float far = 100.0f) {
    SceneObject& object = engine.CreateObject("camera");
    object.GetTransform().SetPositionAndRotation(position, EulerToRotation(euler));
    Camera& camera = object.AddComponent<Camera>();
    camera.SetFarClipPlane(far);
    return camera;
  }

  // The material is held by pointer and stays the caller's, so boxes given the same one can be
  // drawn together. With collider set, the physics shape gets the same size as the drawn one.
  MeshRenderer& AddBox(const char* name, const glm::vec3& position, const glm::vec3& size, Material& material,
                       bool collider = false) {
    SceneObject& object = engine.CreateObject(name);
    object.GetTransform().SetPosition(position);
    MeshRenderer& mesh = object.AddComponent<MeshRenderer>();
    mesh.size = size;
    mesh.material = &material;
    // AddComponent ran before size was set, so the mesh has to be built again.
    mesh.Rebuild();
    if (collider) object.AddComponent<BoxCollider>().SetSize(size);
    return mesh;
  }

  // Each call moves the engine on by a frame. Tests that need a moment held still call
  // RenderToImage or Render directly.
  Picture Draw(const Camera& camera) {
    engine.RunFrame(1.0 / 60.0);  // colliders into the physics world, particles stepped
    return RenderToImage(engine, camera, kWidth, kHeight, &renderer);
  }

  // Members are destroyed in reverse order: the renderer goes while the platform and its context
  // still exist, and the engine goes last.
  Engine engine;
  Material red, grey, white;
  SdlPlatform platform;
  Renderer renderer;
};

float Distance(const glm::vec3& a, const glm::vec3& b) { return glm::length(a - b); }

TEST_F(RendererTest, ShowsTheSkyGradientAboveAndARedBoxAtTheCentre) {
  Camera& camera = AddCamera({0, 2, -10}, {10, 0, 0});  // pitched 10 degrees down
  AddBox("ground", {0, -0.5f, 50}, {60, 1, 140}, grey);
  // Placed along the view axis, so the box covers the middle of the picture whatever the camera's
  // pitch.
  const glm::vec3 ahead = camera.GetTransform().Position() + camera.GetTransform().Forward() * 8.0f;
  AddBox("red", ahead, {1, 1, 1}, red);
  AddBox("left", {-4, 0.5f, 5}, {1, 1, 1}, white);
  const Picture image = Draw(camera);

  int sky = 0, ground = 0, other = 0;
  const glm::vec3 horizon = renderer.Settings().skyHorizon, zenith = renderer.Settings().skyZenith;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const std::uint8_t* p = image.At(x, y);
      const glm::vec3 c = glm::vec3(p[0], p[1], p[2]) / 255.0f;
      // Sorts pixels by hue, not brightness, so shading doesn't matter: clearly bluer than red is
      // sky, and nearly equal channels are the grey ground. The red box and blends fall into the
      // rest.
      if (c.b > c.r + 0.1f) {
        ++sky;
      } else if (std::abs(c.r - c.g) < 0.05f && std::abs(c.g - c.b) < 0.05f) {
        ++ground;
      } else {
        ++other;
      }
    }
  }
  // A tenth of the picture, 1440 of its 14400 pixels, is enough to show that the part was drawn.
  EXPECT_GT(sky, kWidth * kHeight / 10) << "no sky";
  EXPECT_GT(ground, kWidth * kHeight / 10) << "no ground";

  // The top row looks 20 degrees above the horizon: more zenith than horizon, and bluer than lower sky.
  const glm::vec3 top = PixelAt(image, {kWidth / 2, kHeight - 1});
  EXPECT_LT(Distance(top, zenith), Distance(top, horizon));
  const glm::vec3 lowerSky = PixelAt(image, {2, kHeight * 0.62f});
  EXPECT_GT(top.b - top.r, lowerSky.b - lowerSky.r);

  const glm::vec3 centre = PixelAt(image, {kWidth / 2, kHeight / 2});
  EXPECT_GT(centre.r, 0.3f);
  EXPECT_GT(centre.r, 3.0f * centre.g);
  EXPECT_GT(centre.r, 3.0f * centre.b);
  // Where the red box's face projects, and only there, is red.
  const glm::vec3 beside = PixelAt(image, {kWidth / 2 + 20, kHeight / 2});
  EXPECT_LT(beside.r, 2.0f * beside.g);
}

TEST_F(RendererTest, FogPullsAFarObjectTowardsTheHorizonColour) {
  Camera& camera = AddCamera({0, 0, 0}, {0, 0, 0}, 100.0f);
  // The two boxes stand on opposite sides of the view, so neither hides the other, and they share
  // a material, so distance is what sets them apart.
  AddBox("near", {-2, 0, 10}, {1.5f, 1.5f, 1.5f}, white);
  AddBox("far", {15, 0, 90}, {12, 12, 1}, white);
  const Picture image = Draw(camera);
  const glm::vec3 fog = renderer.Settings().skyHorizon;
  // Projects the middle of the face towards the camera: the box is 1.5 deep around z = 10, so that
  // face is at 9.25.
  const glm::vec3 nearPixel = PixelAt(image, glm::vec2(camera.WorldToScreenPoint({-2, 0, 9.25f})));
  const glm::vec3 farPixel = PixelAt(image, glm::vec2(camera.WorldToScreenPoint({15, 0, 89.5f})));
  // The far box has to be at least three times closer to the fog colour than the near one.
  EXPECT_LT(Distance(farPixel, fog) * 3.0f, Distance(nearPixel, fog))
      << "near " << nearPixel.r << " " << nearPixel.g << " " << nearPixel.b << ", far " << farPixel.r << " "
      << farPixel.g << " " << farPixel.b;
  // The far box is still there, not clipped into the sky behind it.
  EXPECT_GT(Distance(farPixel, fog), 0.0f);
}

TEST_F(RendererTest, BlobShadowDarkensTheGroundUnderARaisedObject) {
  Camera& camera = AddCamera({0, 10, -10}, {40, 0, 0});
  // Its top is at y = 0, the height of the two points sampled below.
  AddBox("ground", {0, -0.5f, 10}, {40, 1, 60}, grey, true);
  MeshRenderer& flyer = AddBox("flyer", {0, 3, 5}, {0.5f, 0.5f, 0.5f}, red);
  BlobShadow& shadow = flyer.GetSceneObject().AddComponent<BlobShadow>();
  shadow.radius = 1.0f;
  shadow.opacity = 0.8f;
  // The flyer doesn't cover this spot: the line of sight from (0, 10, -10) to (0, 0, 5) passes the
  // flyer's height of 3 at z = 0.5, well short of its z of 5.
  const glm::vec2 below(camera.WorldToScreenPoint({0, 0, 5}));
  // Four units aside, well outside the shadow's radius of 1.
  const glm::vec2 aside(camera.WorldToScreenPoint({4, 0, 5}));

  const Picture shaded = Draw(camera);
  // Nothing but the shadow changes between the two pictures, so a difference in brightness is its
  // doing.
  shadow.SetEnabled(false);
  const Picture plain = Draw(camera);

  const auto luminance = [](const glm::vec3& c) { return c.r + c.g + c.b; };
  EXPECT_LT(luminance(PixelAt(shaded, below)) + 0.3f, luminance(PixelAt(plain, below)));
  EXPECT_NEAR(luminance(PixelAt(shaded, aside)), luminance(PixelAt(plain, aside)), 0.02f) << "only under it";
  // The statistics are those of the last picture, drawn with the shadow off.
  EXPECT_EQ(renderer.LastStats().shadows, 0);
}

// A see-through red box behind a white one shows as a red tint where the white one hides it; a red box in front of
// a see-through white one hides it fully, as would its own nearer parts: the ghost shows only behind others.
TEST_F(RendererTest, ASeeThroughMeshGhostsThroughOthersButNotThroughItsOwnParts) {
  Camera& camera = AddCamera({0, 0, -10}, {0, 0, 0});
  MeshRenderer& hidden = AddBox("hidden", {0, 0, 5}, {3, 3, 1}, red);
  MeshRenderer& wall = AddBox("wall", {0, 0, 0}, {1.5f, 1.5f, 0.2f}, white);
  const glm::vec2 centre(camera.WorldToScreenPoint({0, 0, 0}));
  // Just past the wall's edge: seen from z = -10 this point has a slope of 1.2 / 15 = 0.08, while
  // the wall's front ends at 0.75 / 9.9, about 0.076. Resizing or moving either box can put it
  // behind the wall.
  const glm::vec2 rim(camera.WorldToScreenPoint({1.2f, 0, 5}));  // the red box beside the wall

  const Picture plain = Draw(camera);
  hidden.seeThrough = true;
  const Picture ghosted = Draw(camera);
  // Red minus green measures the tint: near zero on white, large where red shows through.
  const glm::vec3 before = PixelAt(plain, centre), after = PixelAt(ghosted, centre);
  EXPECT_LT(before.r - before.g, 0.1f) << "the wall is white where it hides the box";
  EXPECT_GT(after.r - after.g, 0.3f) << "no red ghost over the wall";
  EXPECT_NEAR(PixelAt(ghosted, rim).r, PixelAt(plain, rim).r, 0.02f) << "the box in sight is drawn as before";

  // Both see-through, the white one in front: one body whose nearer part hides its farther one.
  wall.seeThrough = true;
  const Picture own = Draw(camera);
  const glm::vec3 front = PixelAt(own, centre);
  // Compared with the first picture, where the wall hid the box completely, so that no trace of
  // the ghost may remain.
  EXPECT_NEAR(front.r, before.r, 0.02f);
  EXPECT_NEAR(front.g, before.g, 0.02f) << "a see-through part ghosts through its own kind";
}

TEST_F(RendererTest, DrawsOneCallPerMaterialAndMeshAndASteadyFrameAllocatesNothing) {
  Camera& camera = AddCamera({0, 6, -12}, {20, 0, 0});
  AddBox("ground", {0, -0.5f, 10}, {40, 1, 60}, grey, true);
  for (int i = 0; i < 10; ++i) AddBox("red", {i - 5.0f, 0.5f, 3}, {0.5f, 0.5f, 0.5f}, red);
  for (int i = 0; i < 5; ++i) {
    MeshRenderer& ball = AddBox("ball", {i - 2.0f, 2.0f, 6}, {0.5f, 0.5f, 0.5f}, red);
    // AddBox has already built a box, so the changed shape needs another Rebuild. The balls keep
    // the red material but not the mesh, which puts them in a batch apart from the red boxes.
    ball.shape = MeshRenderer::Shape::Sphere;
    ball.Rebuild();
    ball.GetSceneObject().AddComponent<BlobShadow>();
  }
  SceneObject& flame = engine.CreateObject("flame");
  ParticleEmitter& emitter = flame.AddComponent<ParticleEmitter>();
  emitter.SetRate(100.0f);
  emitter.Play();
  // Gives the emitter time to put out particles before anything is drawn.
  for (int i = 0; i < 10; ++i) engine.RunFrame(1.0 / 60.0);
  renderer.Render(engine, camera);
  // Drawn a second time so that buffers which grew for the first picture are in place, and the
  // frame measured below is a steady one.
  renderer.Render(engine, camera);

  // Sky, ground (grey box), red boxes, red spheres, shadows, particles.
  EXPECT_EQ(renderer.LastStats().drawCalls, 6);
  // One ground, ten boxes and five balls; shadows and particles are counted separately.
  EXPECT_EQ(renderer.LastStats().instances, 16);
  EXPECT_EQ(renderer.LastStats().shadows, 5);
  EXPECT_GT(renderer.LastStats().particles, 0);

  // The renderer's own work: GL calls are left out, as a software driver allocates in them.
  testsupport::AllocationScope scope;
  renderer.Prepare(engine, camera);
  EXPECT_EQ(scope.Count(), 0u);
}

TEST_F(RendererTest, AMovingBodyIsDrawnBetweenItsLastTwoPhysicsPoses) {
  Camera& camera = AddCamera({0, 0, -10}, {0, 0, 0});
  MeshRenderer& box = AddBox("racer", {-2, 0, 0}, {0.5f, 0.5f, 0.5f}, red, true);
  Rigidbody& body = box.GetSceneObject().AddComponent<Rigidbody>();
  body.SetUseGravity(false);
  body.SetVelocity({100, 0, 0});  // 2 units a step
  // The step takes the body from x = -2 to 0, and the remaining 0.01 s is half of the next, so it
  // should be drawn at x = -1.
  engine.RunFrame(0.03);          // one 0.02 s step and half the next
  ASSERT_NEAR(engine.PhysicsStepFraction(), 0.5, 1e-6);
  // Not Draw, which would run another frame and change the poses under test.
  const Picture image = RenderToImage(engine, camera, kWidth, kHeight, &renderer);

  double sum = 0;
  int count = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const std::uint8_t* p = image.At(x, y);
      // Picks out the red box by hue and skips pixels too dark to judge.
      if (p[0] > 2 * p[1] && p[0] > 60) {
        // A pixel's centre lies half a pixel in from its left edge; the average of the centres is
        // the middle of the box as drawn.
        sum += x + 0.5;
        ++count;
      }
    }
  }
  ASSERT_GT(count, 0) << "the box is not on screen";
  const float drawnX = static_cast<float>(sum / count);
  const float between = camera.WorldToScreenPoint(body.InterpolatedPosition()).x;
  const float physics = camera.WorldToScreenPoint(body.Position()).x;
  // Without this gap the comparison below would also pass for a box drawn at its physics pose.
  ASSERT_GT(std::abs(between - physics), 8.0f);  // the poses are told apart on screen
  EXPECT_NEAR(drawnX, between, 2.0f);
}

TEST_F(RendererTest, TexturesTintTheMaterialAndAMissingOneIsReportedOnceAndLeftOut) {
  const testsupport::ScratchFolder scratch("jetstack-textures");
  const std::filesystem::path& assets = scratch.Path();
  std::filesystem::create_directories(assets / "textures");
  Picture green;
  green.width = green.height = 2;
  green.pixels.assign(16, 0);
  // Four bytes a pixel, all zero so far: setting the second and the fourth to 255 makes the pixel
  // opaque green. The first pixel, for example, uses bytes 1 and 3.
  for (int i = 0; i < 4; ++i) green.pixels[static_cast<std::size_t>(i) * 4 + 1] = green.pixels[i * 4 + 3] = 255;
  SavePng(green, assets / "textures" / "green.png");
  // Material textures are named relative to this folder.
  renderer.SetAssetsRoot(assets);

  Camera& camera = AddCamera({0, 0, -3}, {0, 0, 0});
  Material textured, missing, outside;
  textured.texture = "textures/green.png";
  // The asset path is there for the report, which names the material by it.
  missing.SetAssetPath("materials/missing.json");
  missing.texture = "textures/none.png";
  outside.SetAssetPath("materials/outside.json");
  outside.texture = "../secret.png";
  AddBox("textured", {0, 0, 0}, {1, 1, 1}, textured);
  AddBox("missing", {-1.2f, 0, 0}, {0.5f, 0.5f, 0.5f}, missing);
  AddBox("outside", {1.2f, 0, 0}, {0.5f, 0.5f, 0.5f}, outside);
  testsupport::ReportCapture reports;
  const Picture first = Draw(camera);
  // The second picture meets the same two bad textures again; the counts below must not grow for
  // it.
  Draw(camera);
  std::filesystem::remove_all(assets);

  const glm::vec3 centre = PixelAt(first, {kWidth / 2, kHeight / 2});
  // The texture has no red or blue, and it multiplies the material's colour, so green is all that
  // is left.
  EXPECT_GT(centre.g, 0.2f);
  EXPECT_LT(centre.r, 0.05f);
  EXPECT_LT(centre.b, 0.05f);
  const glm::vec3 plain = PixelAt(first, glm::vec2(camera.WorldToScreenPoint({-1.2f, 0, -0.25f})));
  EXPECT_NEAR(plain.r, plain.g, 0.02f) << "drawn in its colour alone";
  // Each once, in whichever order the batches drew them.
  ASSERT_EQ(reports.lines.size(), 2u);
  const auto reported = [&](const std::string& text) {
    return std::count_if(reports.lines.begin(), reports.lines.end(),
                         [&](const std::string& line) { return line.find(text) != std::string::npos; });
  };
  // The text ends before the reason the file couldn't be read, which is left unchecked.
  EXPECT_EQ(reported("Renderer::Render(): materials/missing.json: texture 'textures/none.png': "), 1);
  EXPECT_EQ(reported("Renderer::Render(): materials/outside.json: texture '../secret.png' is not a path inside the "
                     "assets folder"),
            1);
}

TEST(RenderToImageTest, MakesItsOwnContextWhenGivenNoRendererAndWritesAPng) {
  Engine engine;
  SceneObject& object = engine.CreateObject("camera");
  Camera& camera = object.AddComponent<Camera>();
  engine.RunFrame(1.0 / 60.0);
  Picture image;
  try {
    // No renderer is passed and no platform has been set up here, so the call has to provide the
    // GL context itself.
    image = RenderToImage(engine, camera, 32, 48);
  } catch (const std::exception& error) {
    FAIL() << "no GL on this machine: " << error.what();
  }
  ASSERT_EQ(image.width, 32);
  ASSERT_EQ(image.height, 48);
  // The Screen keeps its size; the picture had its own.
  EXPECT_EQ(engine.GetSystem<Screen>().Width(), Screen::kDefaultWidth);

  const testsupport::ScratchFolder scratch("jetstack-render");
  const std::filesystem::path path = scratch.File("render.png");
  SavePng(image, path);
  std::ifstream file(path, std::ios::binary);
  // Zeroed, so that a file too short to fill it fails the comparison and leaves no stray bytes to
  // be read.
  char signature[8] = {};
  file.read(signature, 8);
  // A PNG file opens with a byte that isn't text, followed by these three letters.
  EXPECT_EQ(std::string(signature + 1, 3), "PNG");

  struct Bad {
    int width, height;
  };
  // Zero, a negative side and one above 8192, in the width or in the height, so that both sides
  // and both limits are tried.
  for (const Bad bad : {Bad{0, 10}, Bad{10, -1}, Bad{9000, 10}}) {
    try {
      RenderToImage(engine, camera, bad.width, bad.height);
      ADD_FAILURE() << bad.width << " x " << bad.height;
    } catch (const InvalidOperationError& error) {
      EXPECT_EQ(std::string(error.what()), "RenderToImage(): " + std::to_string(bad.width) + " x " +
                                               std::to_string(bad.height) + ": each side must be 1..8192 pixels");
    }
  }
  // The folder doesn't exist, so the file can't be opened; SavePng has to throw and not fail
  // silently.
  EXPECT_THROW(SavePng(image, "/nonexistent-folder/x.png"), InvalidOperationError);
}

}  // namespace
}  // namespace engine
