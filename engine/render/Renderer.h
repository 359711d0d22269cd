#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/GlProgram.h"
#include "engine/render/RenderSettings.h"

namespace engine {

class Camera;
class Engine;
class Material;
class Mesh;

// Draws one engine's world through a camera with OpenGL 3.3 core / OpenGL ES 3.0. Init, Render, Shutdown, all on
// the thread whose GL context is current.
//
// A Render, in order: the sky gradient; the mesh renderers, sorted by material and then mesh, one instanced draw
// call per (material, mesh) pair, the see-through ones last with their faint ghost first where others hide them;
// blob shadows, blended over the ground; particles, camera-facing and added to what lies behind them; then the
// overlay (the UI draws there). Depth is tested against the meshes throughout. A steady-state Render (nothing new
// to upload) allocates nothing of its own: its lists keep their capacity from frame to frame (Prepare).
//
// The world's axes become OpenGL's through Camera::ViewMatrix() alone, which mirrors z; so the front faces, whose
// (b - a) x (c - a) points to the viewer in the world, turn clockwise on screen (glFrontFace(GL_CW)).
class Renderer {
 public:
  struct Stats {
    int drawCalls = 0;  // of the last Render
    int instances = 0;  // meshes drawn
    int shadows = 0;
    int particles = 0;
  };

  Renderer();
  ~Renderer();  // Shutdown()
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Builds the shaders and buffers in the current context. InvalidOperationError with the driver's log when a
  // shader does not build.
  void Init();
  // Frees every GL object; the context must still be current. Safe to call twice.
  void Shutdown();
  bool Initialised() const { return initialised_; }

  RenderSettings& Settings() { return settings_; }
  // Where material textures are read from (the assets folder).
  void SetAssetsRoot(std::filesystem::path root) { assetsRoot_ = std::move(root); }
  // Runs after the world is drawn, with the framebuffer's size in pixels, the viewport set to all of it.
  void SetOverlay(std::function<void(int width, int height)> overlay) { overlay_ = std::move(overlay); }

  // Draws what `camera` sees into the bound framebuffer of the engine's Screen size, in the camera's PixelRect().
  // Call after the frame (Engine::RunFrame), so bodies sit between their physics poses.
  void Render(Engine& engine, const Camera& camera);
  // Every camera of the engine's Screen, in order, after clearing the framebuffer; then the overlay.
  void RenderScreen(Engine& engine);
  const Stats& LastStats() const { return stats_; }

  // The CPU half of drawing through `camera`, which Render runs first: collects the meshes sorted into batches,
  // the shadows (ground found by ray casts) and the particles into lists that keep their capacity, so a steady
  // frame allocates nothing here. Makes no GL call. (A software GL driver may still allocate inside its draw
  // calls, compiling shader variants: that is the driver's, not ours.)
  void Prepare(Engine& engine, const Camera& camera);

 private:
  struct GpuMesh {
    unsigned vao = 0, vertexBuffer = 0, indexBuffer = 0;
    int indexCount = 0;
  };
  struct DrawItem {
    const Material* material;
    const Mesh* mesh;
    bool seeThrough;
    float model[16];
    float normal[9];
  };
  struct Instance {
    float model[16];
    float normal[9];
  };
  struct ShadowInstance {
    float centre[4];
    float axisU[3];
    float axisV[3];
  };
  struct ParticleInstance {
    float centre[4];
    float color[4];
  };

  void DrawWorld(Engine& engine, const Camera& camera);
  void GatherMeshes(Engine& engine);
  void GatherShadows(Engine& engine);
  void GatherParticles(Engine& engine);
  void DrawSky(const Camera& camera);
  void DrawMeshes(const Camera& camera);
  // One instanced call per run of items_[from, to) that share material and mesh, at `alpha` times their opacity.
  void DrawMeshRuns(std::size_t from, std::size_t to, float alpha);
  void DrawShadows(const Camera& camera);
  void DrawParticles(const Camera& camera);
  void RunOverlay(Engine& engine);
  GpuMesh& Upload(const Mesh& mesh);
  unsigned TextureOf(const Material& material);
  void FreeReleasedMeshes();
  // Fills `buffer` with `bytes`, growing its storage only when it is too small.
  static void Stream(unsigned buffer, std::size_t& capacity, const void* data, std::size_t bytes);

  bool initialised_ = false;
  RenderSettings settings_;
  std::filesystem::path assetsRoot_;
  std::function<void(int, int)> overlay_;
  Stats stats_;

  GlProgram meshProgram_, skyProgram_, shadowProgram_, particleProgram_;
  unsigned emptyVao_ = 0;  // the sky's triangle has no vertex data
  unsigned whiteTexture_ = 0;
  unsigned instanceBuffer_ = 0, shadowBuffer_ = 0, particleBuffer_ = 0, quadBuffer_ = 0;
  unsigned shadowVao_ = 0, particleVao_ = 0;
  std::size_t instanceCapacity_ = 0, shadowCapacity_ = 0, particleCapacity_ = 0;  // bytes

  std::unordered_map<std::uint64_t, GpuMesh> meshes_;   // by Mesh::Id()
  std::unordered_map<std::string, unsigned> textures_;  // by assets-relative path; 0: could not be read
  std::vector<std::uint64_t> released_;
  std::vector<DrawItem> items_;
  std::size_t seeThroughCount_ = 0;  // of items_
  std::vector<Instance> instances_;
  std::vector<ShadowInstance> shadowInstances_;
  std::vector<ParticleInstance> particleInstances_;

  // Uniform locations.
  struct {
    int viewProjection, color, texture, textured, toLight, lightColor, ambient, camera, fogColor, fog, voidColor,
        voidDepth;
  } meshUniforms_{};
  struct {
    int inverseViewProjection, zenith, horizon, ground;
  } skyUniforms_{};
  struct {
    int viewProjection, shadowColor, camera, fog;
  } shadowUniforms_{};
  struct {
    int viewProjection, right, up;
  } particleUniforms_{};
};

}  // namespace engine
