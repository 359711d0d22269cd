#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/GlProgram.h"

namespace engine {

class Engine;
class InputField;
class SceneObject;
class Text;

// Draws the engine's screen-space canvases over the 3D view, as the Renderer's overlay. Init, Draw and Shutdown
// run on the thread whose GL context is current.
//
// A Draw, in order: every root canvas of the CanvasList, bottom first; inside one, its objects depth-first,
// a parent before its children, objects inactive in the hierarchy skipped with their subtree; on each object its
// enabled graphics in component order. An Image is its rectangle (RectTransform::WorldCorners, screen pixels)
// filled with its colour, textured when it names one; a Text is drawn in the font at FontSize() times the
// canvas's ScaleFactor(), aligned inside its rectangle. Alphas are multiplied by CanvasGroup::EffectiveAlpha.
// A focused InputField gets a caret after the end of its first Text, drawn once its subtree is.
//
// Install it with renderer.SetOverlay(uiRenderer.Overlay(engine)).
//
// Prepare is the CPU half (the vertex lists); a steady frame, with every texture already loaded, allocates
// nothing there: the lists keep their capacity.
class UiRenderer {
 public:
  static constexpr const char* kDefaultFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

  UiRenderer();
  ~UiRenderer();  // Shutdown()
  UiRenderer(const UiRenderer&) = delete;
  UiRenderer& operator=(const UiRenderer&) = delete;

  // Reads the TrueType font, builds its glyph atlas, the shader and buffers in the current context.
  // InvalidOperationError ("UiRenderer::Init(): <path>: …") when the font is missing or not a font file;
  // nothing is kept then and Init may be called again.
  void Init(const std::filesystem::path& fontPath = kDefaultFontPath);
  // Frees every GL object; the context must still be current. Safe to call twice.
  void Shutdown();
  bool Initialised() const { return initialised_; }

  // Where Image textures are read from (the assets folder).
  void SetAssetsRoot(std::filesystem::path root) { assetsRoot_ = std::move(root); }

  // Builds this frame's vertex lists for a framebuffer of width x height pixels. Loads (GL) the textures it has
  // not seen before; an unreadable one is reported once (ReportUnhandledError) and drawn as a plain colour.
  void Prepare(Engine& engine, int width, int height);
  // Prepare, then draws the lists over the bound framebuffer with blending, depth test off; the depth test is
  // switched back on and blending off after.
  void Draw(Engine& engine, int width, int height);
  // For Renderer::SetOverlay: draws `engine`'s canvases; the engine and this outlive the renderer's use of it.
  std::function<void(int, int)> Overlay(Engine& engine);

  // Triangles of the last Prepare, for tests.
  int TriangleCount() const;

 private:
  struct Lists;  // the font atlas and draw list, kept out of this header

  void DrawObject(const SceneObject& object, float scale, int height);
  void DrawText(const Text& text, float scale, int height);
  void DrawCaret(const InputField& field, float scale, int height);
  unsigned TextureOf(const std::string& path);
  void Upload();
  // Points the vertex attributes of the bound VAO at the vertex buffer from `firstVertex` on.
  void PointAttributes(unsigned firstVertex);

  bool initialised_ = false;
  std::filesystem::path assetsRoot_;
  std::unique_ptr<Lists> lists_;
  std::vector<char> fontData_;  // the atlas reads glyphs from it while building
  GlProgram program_;
  int projectionUniform_ = -1, textureUniform_ = -1;
  unsigned vao_ = 0, vertexBuffer_ = 0, indexBuffer_ = 0, fontTexture_ = 0;
  std::size_t vertexCapacity_ = 0, indexCapacity_ = 0;  // bytes
  std::unordered_map<std::string, unsigned> textures_;  // by assets-relative path; 0: could not be read
};

}  // namespace engine
