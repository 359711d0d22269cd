// A frame of a race-sized scene: ~200 meshes in a few materials and shapes, a ground with colliders, blob shadows
// under a few flyers and a jetpack flame, drawn offscreen at a phone's resolution.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/anim/ParticleEmitter.h"
#include "engine/core/Engine.h"
#include "engine/core/MathUtils.h"
#include "engine/physics/BoxCollider.h"
#include "engine/platform/SdlPlatform.h"
#include "engine/render/BlobShadow.h"
#include "engine/render/Camera.h"
#include "engine/render/GlHeaders.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"

namespace {

using namespace engine;

struct Scene {
  Engine engine;
  SdlPlatform platform;
  Renderer renderer;
  Material materials[4];
  Camera* camera = nullptr;

  Scene() {
    const WindowSettings settings{.width = 540, .height = 960, .vsync = false, .hidden = true};
    platform.Init(engine, settings);
    renderer.Init();
    const glm::vec4 colours[4] = {
        {0.6f, 0.6f, 0.6f, 1}, {0.9f, 0.2f, 0.2f, 1}, {0.2f, 0.5f, 0.9f, 1}, {0.9f, 0.8f, 0.2f, 1}};
    for (int i = 0; i < 4; ++i) materials[i].color = colours[i];
    SceneObject& cameraObject = engine.CreateObject("camera");
    cameraObject.GetTransform().SetPositionAndRotation({0, 8, -12}, EulerToRotation({20, 0, 0}));
    camera = &cameraObject.AddComponent<Camera>();
    camera->SetFarClipPlane(150);
    const MeshRenderer::Shape shapes[4] = {MeshRenderer::Shape::Box, MeshRenderer::Shape::Sphere,
                                           MeshRenderer::Shape::Cylinder, MeshRenderer::Shape::Capsule};
    for (int i = 0; i < 200; ++i) {
      SceneObject& object = engine.CreateObject("piece");
      const bool ground = i % 10 == 0;
      object.GetTransform().SetPosition(
          {static_cast<float>(i % 7) * 3.0f - 9.0f, ground ? -0.5f : 1.0f + (i % 3), static_cast<float>(i / 7) * 4.0f});
      MeshRenderer& mesh = object.AddComponent<MeshRenderer>();
      mesh.shape = ground ? MeshRenderer::Shape::Box : shapes[i % 4];
      mesh.size = ground ? glm::vec3(20, 1, 40) : glm::vec3(1, 2, 1);
      mesh.material = &materials[ground ? 0 : 1 + i % 3];
      mesh.Rebuild();
      if (ground) object.AddComponent<BoxCollider>().SetSize(mesh.size);
      if (i % 40 == 1) object.AddComponent<BlobShadow>();
    }
    SceneObject& flame = engine.CreateObject("flame");
    flame.GetTransform().SetPosition({0, 2, 4});
    ParticleEmitter& emitter = flame.AddComponent<ParticleEmitter>();
    emitter.SetRate(60);
    emitter.Play();
    for (int i = 0; i < 30; ++i) engine.RunFrame(1.0 / 60.0);
  }
};

Scene& TheScene() {
  static auto* scene = new Scene();  // lives to the end: the GL driver unloads at exit
  return *scene;
}

// The renderer's own CPU work: gathering, batching, shadow rays, particles.
void BM_RenderPrepare(benchmark::State& state) {
  Scene& scene = TheScene();
  for (auto _ : state) scene.renderer.Prepare(scene.engine, *scene.camera);
}
BENCHMARK(BM_RenderPrepare);

// A whole frame through software GL, waited out with glFinish.
void BM_RenderFrame(benchmark::State& state) {
  Scene& scene = TheScene();
  for (auto _ : state) {
    scene.renderer.RenderScreen(scene.engine);
    glFinish();
  }
  state.counters["drawCalls"] = scene.renderer.LastStats().drawCalls;
  state.counters["meshes"] = scene.renderer.LastStats().instances;
}
BENCHMARK(BM_RenderFrame)->Unit(benchmark::kMillisecond);

}  // namespace
