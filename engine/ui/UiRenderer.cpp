/*
 * Draws the canvases' images, texts and carets over the frame, using ImGui's draw list and font
 * atlas without an ImGui context. Init() bakes the glyphs into a texture and creates the GL
 * objects; it must come before drawing. Each Draw() calls Prepare(), which walks the object trees
 * into one draw list, then Upload() streams the list to the buffers and its commands are drawn in
 * order. The same lists_, textures and buffers serve each frame until Shutdown(), and the GL
 * context must be current throughout.
 */
#include "engine/ui/UiRenderer.h"

#include <imgui.h>
#include <imgui_internal.h>  // ImDrawListSharedData: a draw list of our own, without an ImGui context
#include <stb_image.h>

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <fstream>
#include <glm/common.hpp>
#include <glm/vec4.hpp>

#include "engine/core/Engine.h"
#include "engine/core/Errors.h"
#include "engine/core/SceneObject.h"
#include "engine/render/GlHeaders.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/CanvasList.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace engine {

// Glyphs are rasterised once at this height (pixels) and scaled to each Text's size.
constexpr float kAtlasFontSize = 64.0f;
// Latin with its accents, dashes, quotes, the ellipsis and the euro sign; others draw as '?'.
constexpr ImWchar kGlyphRanges[] = {0x0020, 0x017F, 0x2010, 0x2027, 0x20AC, 0x20AC, 0};

// The draw list keeps the address of `shared`, so `shared` is declared first and this struct stays
// in one place on the heap; moving the unique_ptr does not move it.
struct UiRenderer::Lists {
  ImFontAtlas atlas;
  ImFont* font = nullptr;
  ImDrawListSharedData shared;
  ImDrawList list{&shared};
  ~Lists() { list._ClearFreeMemory(); }
};

namespace {

// The locations 0, 1 and 2 must match the attributes set in PointAttributes().
constexpr const char* kVertex = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uProjection;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = uProjection * vec4(aPosition, 0.0, 1.0);
}
)";

// One shader serves everything: glyphs sample their coverage, images their pixels, and solid quads
// a white pixel of the font atlas, which leaves the vertex colour as it is.
constexpr const char* kFragment = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() { fragColor = vColor * texture(uTexture, vUv); }
)";

// The GL name travels inside ImGui's pointer-sized id; Draw() casts it back.
ImTextureID AsTextureId(unsigned texture) {
  return reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(texture));
}

// Alpha is multiplied before clamping: a colour alpha of 0.5 in a group at 0.5 gives 0.25, stored
// as the byte 64.
ImU32 Pack(glm::vec4 color, float alpha) {
  color.a *= alpha;
  color = glm::clamp(color, glm::vec4(0.0f), glm::vec4(1.0f));
  return ImGui::ColorConvertFloat4ToU32(ImVec4(color.r, color.g, color.b, color.a));
}

// A world corner (screen pixels, origin bottom-left) in the draw list's frame (origin top-left, y down), the
// frame its glyphs are laid out in.
ImVec2 ToList(const glm::vec3& corner, int height) { return ImVec2(corner.x, static_cast<float>(height) - corner.y); }

// The text's rectangle in the draw list's frame: the bounds of its corners (rotation is not drawn).
void ListRect(const RectTransform& rect, int height, ImVec2& min, ImVec2& max) {
  const auto corners = rect.WorldCorners();
  // Seeded with a real corner, so no sentinel is needed. The y flip turns the bottom-left corner
  // into the one with the larger y, hence the bounds for each axis.
  min = max = ToList(corners[0], height);
  for (const glm::vec3& corner : corners) {
    const ImVec2 p = ToList(corner, height);
    min = ImVec2(std::min(min.x, p.x), std::min(min.y, p.y));
    max = ImVec2(std::max(max.x, p.x), std::max(max.y, p.y));
  }
}

// Calls line(begin, end, topLeft, width) for each line of `text`, placed by its alignment inside [min, max].
template <class F>
void LayOut(const ImFont& font, const Text& text, float size, const ImVec2& min, const ImVec2& max, F&& line) {
  const std::string& s = text.GetText();
  const char* const begin = s.data();
  const char* const end = begin + s.size();
  // Empty text still counts as one line, which gives the caret a place; "ab" with a line break
  // after it counts as two.
  const int lines = 1 + static_cast<int>(std::count(s.begin(), s.end(), '\n'));
  const float blockHeight = size * static_cast<float>(lines);
  // The alignment's number is row * 3 + column: Right is 5, so column 2 and row 1.
  const int column = static_cast<int>(text.GetAlignment()) % 3;  // left, centre, right
  const int row = static_cast<int>(text.GetAlignment()) / 3;     // top, middle, bottom
  // Two lines of 20 in a rectangle from 100 to 200 start at (300 - 40) / 2 = 130 when centred. A
  // block taller than the rectangle sticks out equally at both ends.
  float y = row == 0 ? min.y : row == 1 ? (min.y + max.y - blockHeight) * 0.5f : max.y - blockHeight;
  // No loop condition, because the last line must be reported even when empty. `start` is set to
  // the line break and the increment steps over it.
  for (const char* start = begin;; ++start) {
    const char* stop = std::find(start, end, '\n');
    // No width limit and no wrapping: only line breaks in the text split it.
    const float width = font.CalcTextSizeA(size, FLT_MAX, 0.0f, start, stop).x;
    const float x = column == 0 ? min.x : column == 1 ? (min.x + max.x - width) * 0.5f : max.x - width;
    line(start, stop, ImVec2(x, y), width);
    if (stop == end) break;
    start = stop;
    y += size;
  }
}

}  // namespace

UiRenderer::UiRenderer() = default;

UiRenderer::~UiRenderer() { Shutdown(); }

// Repeated calls do nothing. Font errors are thrown before the GL objects are made, and
// initialised_ is set last, so Prepare() refuses to run after a failed attempt.
void UiRenderer::Init(const std::filesystem::path& fontPath) {
  if (initialised_) return;
  const std::string where = "UiRenderer::Init(): " + fontPath.string() + ": ";
  std::ifstream file(fontPath, std::ios::binary);
  if (!file) throw InvalidOperationError(where + "font file not found or unreadable");
  std::vector<char> data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // The atlas asserts on data that is not a font, so the TrueType / OpenType signature is checked here.
  const auto tagIs = [&](const char* tag) { return data.size() >= 12 && std::equal(tag, tag + 4, data.begin()); };
  // The first signature contains zero bytes, so tagIs compares exactly four bytes instead of
  // treating it as a C string. It also demands 12 bytes of data, so a short file is refused
  // without reading past its end.
  if (!tagIs("\x00\x01\x00\x00") && !tagIs("true") && !tagIs("OTTO")) {
    throw InvalidOperationError(where + "not a TrueType or OpenType font file");
  }

  auto lists = std::make_unique<Lists>();
  ImFontConfig config;
  config.FontDataOwnedByAtlas = false;  // fontData_ keeps it
  config.OversampleH = 1;               // at this size, scaled by linear filtering, more buys nothing visible
  lists->font = lists->atlas.AddFontFromMemoryTTF(data.data(), static_cast<int>(data.size()), kAtlasFontSize, &config,
                                                  kGlyphRanges);
  unsigned char* pixels = nullptr;
  int width = 0, height = 0;
  if (!lists->font || !lists->atlas.Build()) throw InvalidOperationError(where + "its glyphs could not be read");
#ifdef __EMSCRIPTEN__
  // WebGL2 has no texture swizzle: white RGBA with the coverage as alpha instead.
  lists->atlas.GetTexDataAsRGBA32(&pixels, &width, &height);
#else
  lists->atlas.GetTexDataAsAlpha8(&pixels, &width, &height);
#endif

  program_.Build("ui", kVertex, kFragment);
  projectionUniform_ = program_.Uniform("uProjection");
  textureUniform_ = program_.Uniform("uTexture");

  glGenTextures(1, &fontTexture_);
  glBindTexture(GL_TEXTURE_2D, fontTexture_);
#ifdef __EMSCRIPTEN__
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
#else
  // One byte of coverage per pixel, read as white with that alpha: a quarter of RGBA's memory.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, width, height, 0, GL_RED, GL_UNSIGNED_BYTE, pixels);
  // Puts back GL's default, as this is global state that later uploads would inherit.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, GL_ONE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, GL_ONE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_ONE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_RED);
#endif
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // AddText() expects the list's current texture to be the atlas's, so this id must equal the one
  // Prepare() pushes.
  lists->atlas.SetTexID(AsTextureId(fontTexture_));
  lists->atlas.ClearTexData();  // the GL texture holds the pixels now

  // These are values an ImGui context would normally supply. The white pixel's position is what
  // solid fills use as their texture coordinate.
  lists->shared.TexUvWhitePixel = lists->atlas.TexUvWhitePixel;
  lists->shared.TexUvLines = lists->atlas.TexUvLines;
  lists->shared.Font = lists->font;
  lists->shared.FontSize = kAtlasFontSize;
  // Crisp edges (no anti-aliasing fringe on rectangles); past 65536 vertices the list starts a new command with
  // a vertex offset, which Draw applies through the attribute pointers.
  lists->shared.InitialFlags = ImDrawListFlags_AllowVtxOffset;

  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vertexBuffer_);
  glGenBuffers(1, &indexBuffer_);
  glBindVertexArray(vao_);
  // The index buffer binding is recorded in the bound vertex array, so it has to come after
  // glBindVertexArray().
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
  for (GLuint attribute = 0; attribute < 3; ++attribute) glEnableVertexAttribArray(attribute);
  PointAttributes(0);
  glBindVertexArray(0);

  // Moving a vector hands over its buffer without relocating it, so the atlas's pointer into the
  // font bytes stays valid.
  fontData_ = std::move(data);
  lists_ = std::move(lists);
  initialised_ = true;
}

// Points the attributes at a vertex other than the first, standing in for a base vertex: with
// ImGui's default 20-byte vertex, 1000 starts them at byte 20000. The caller must have vao_ bound,
// since it records these pointers together with the buffer bound here.
void UiRenderer::PointAttributes(unsigned firstVertex) {
  glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
  const auto stride = static_cast<GLsizei>(sizeof(ImDrawVert));
  const auto at = [&](std::size_t offset) {
    return reinterpret_cast<void*>(static_cast<std::size_t>(firstVertex) * sizeof(ImDrawVert) + offset);
  };
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(ImDrawVert, pos)));
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(ImDrawVert, uv)));
  // Normalised, so colour bytes 0 to 255 reach the shader as 0 to 1.
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, at(offsetof(ImDrawVert, col)));
}

// Runs from the destructor too; a second call returns at once. Resetting the state allows a new
// Init().
void UiRenderer::Shutdown() {
  if (!initialised_) return;
  for (const auto& [path, texture] : textures_) {
    // 0 marks a file that failed to load and has no GL texture.
    if (texture) glDeleteTextures(1, &texture);
  }
  textures_.clear();
  glDeleteTextures(1, &fontTexture_);
  glDeleteBuffers(1, &vertexBuffer_);
  glDeleteBuffers(1, &indexBuffer_);
  glDeleteVertexArrays(1, &vao_);
  fontTexture_ = vertexBuffer_ = indexBuffer_ = vao_ = 0;
  // Upload() allocates storage only when the data exceeds these, so an old capacity would leave
  // newly made buffers without any.
  vertexCapacity_ = indexCapacity_ = 0;
  program_.Release();
  // The atlas goes before the font bytes it points into.
  lists_.reset();
  fontData_.clear();
  initialised_ = false;
}

// The returned function holds this renderer and the engine by reference; both must outlive it.
std::function<void(int, int)> UiRenderer::Overlay(Engine& engine) {
  return [this, &engine](int width, int height) { Draw(engine, width, height); };
}

int UiRenderer::TriangleCount() const { return lists_ ? lists_->list.IdxBuffer.Size / 3 : 0; }

// Rebuilds the whole list on each call, so nothing carries over from the last frame but the list's
// memory and the loaded textures.
void UiRenderer::Prepare(Engine& engine, int width, int height) {
  if (!initialised_) throw InvalidOperationError("UiRenderer::Prepare(): Init() was not called");
  ImDrawList& list = lists_->list;
  list._ResetForNewFrame();
  // The reset empties the clip and texture stacks, so both bases are pushed again each time and
  // need no pop.
  list.PushClipRect(ImVec2(0.0f, 0.0f), ImVec2(static_cast<float>(width), static_cast<float>(height)));
  list.PushTextureID(AsTextureId(fontTexture_));
  CanvasList& canvases = engine.GetSystem<CanvasList>();
  canvases.RefreshAll();  // the layout for the size drawn now
  for (const Canvas* canvas : canvases.InDrawOrder()) {
    if (!canvas->IsActiveAndEnabled()) continue;
    DrawObject(canvas->GetSceneObject(), canvas->ScaleFactor(), height);
  }
}

// Draws an object's own components, then its children, so children cover their parents and later
// siblings cover earlier ones. An inactive object hides its subtree, while a disabled component
// hides only itself.
void UiRenderer::DrawObject(const SceneObject& object, float scale, int height) {
  if (!object.ActiveInHierarchy()) return;
  ImDrawList& list = lists_->list;
  const InputField* field = nullptr;
  for (const auto& component : object.Components()) {
    if (!component->IsActiveAndEnabled()) continue;
    if (const auto* image = dynamic_cast<const Image*>(component.get())) {
      const RectTransform* rect = image->GetRectTransform();
      if (!rect) continue;
      const auto corners = rect->WorldCorners();  // bottom-left, top-left, top-right, bottom-right
      const ImVec2 a = ToList(corners[0], height), b = ToList(corners[1], height), c = ToList(corners[2], height),
                   d = ToList(corners[3], height);
      const ImU32 color = Pack(image->Color(), CanvasGroup::EffectiveAlpha(object));
      // 0 stands for no texture as well as for one that failed to load; both draw a plain quad in
      // the image's colour.
      const unsigned texture = image->Texture().empty() ? 0 : TextureOf(image->Texture());
      if (texture) {
        // Texture rows are stored bottom-up (flipped on load): v = 0 at the bottom edge.
        list.AddImageQuad(AsTextureId(texture), a, b, c, d, ImVec2(0, 0), ImVec2(0, 1), ImVec2(1, 1), ImVec2(1, 0),
                          color);
      } else {
        list.AddQuadFilled(a, b, c, d, color);
      }
    } else if (const auto* text = dynamic_cast<const Text*>(component.get())) {
      DrawText(*text, scale, height);
    } else if (const auto* input = dynamic_cast<const InputField*>(component.get())) {
      // Only remembered here: the caret belongs to a text that may be a child, so it is drawn
      // after the children and stays on top.
      if (input->IsFocused()) field = input;
    }
  }
  for (const Transform* child : object.GetTransform().Children()) DrawObject(child->GetSceneObject(), scale, height);
  if (field) DrawCaret(*field, scale, height);
}

void UiRenderer::DrawText(const Text& text, float scale, int height) {
  const RectTransform* rect = text.GetRectTransform();
  if (!rect || text.GetText().empty()) return;
  ImVec2 min, max;
  ListRect(*rect, height, min, max);
  const ImU32 color = Pack(text.Color(), CanvasGroup::EffectiveAlpha(text.GetSceneObject()));
  // The corners are already in pixels, but the font size is in canvas units: 36 at a scale of 1.5
  // is 54 pixels.
  const float size = text.FontSize() * scale;
  ImDrawList& list = lists_->list;
  const ImFont& font = *lists_->font;
  LayOut(font, text, size, min, max, [&](const char* begin, const char* end, ImVec2 topLeft, float) {
    if (begin != end) list.AddText(&font, size, topLeft, color, begin, end);
  });
}

// Runs the text's own layout again, so the caret agrees with the drawn glyphs. Empty text is not
// skipped as it is in DrawText(): its single empty line puts the caret where typing will begin.
void UiRenderer::DrawCaret(const InputField& field, float scale, int height) {
  const Text* text = field.GetSceneObject().GetComponentInChildren<Text>();
  if (!text || !text->IsActiveAndEnabled()) return;
  const RectTransform* rect = text->GetRectTransform();
  if (!rect) return;
  ImVec2 min, max, caret;
  ListRect(*rect, height, min, max);
  const float size = text->FontSize() * scale;
  // Each line overwrites `caret`, so the end of the last line remains.
  LayOut(*lists_->font, *text, size, min, max,
         [&](const char*, const char*, ImVec2 topLeft, float width) { caret = ImVec2(topLeft.x + width, topLeft.y); });
  // At 50 pixels the caret is 3 wide; the lower limit keeps it visible on small text.
  const float thickness = std::max(1.0f, size * 0.06f);
  const ImU32 color = Pack(text->Color(), CanvasGroup::EffectiveAlpha(text->GetSceneObject()));
  lists_->list.AddRectFilled(caret, ImVec2(caret.x + thickness, caret.y + size), color);
}

// Loads a texture on first use and caches the result by path. A failure is cached as 0, so a
// broken file is read and reported once, not each frame.
unsigned UiRenderer::TextureOf(const std::string& path) {
  const auto found = textures_.find(path);
  if (found != textures_.end()) return found->second;
  unsigned texture = 0;
  int width = 0, height = 0, channels = 0;
  // Image::SetTexture keeps the path inside the assets folder.
  const std::string file = (assetsRoot_ / path).string();
  stbi_set_flip_vertically_on_load(1);  // GL's rows run bottom-up
  // The final 4 asks for RGBA whatever the file holds, matching the upload format below and
  // keeping rows at a multiple of four bytes.
  unsigned char* pixels = stbi_load(file.c_str(), &width, &height, &channels, 4);
  stbi_set_flip_vertically_on_load(0);  // stb's flag is global: other readers get rows top-down
  if (!pixels) {
    // Reported instead of thrown, so that one bad image does not stop the frame.
    ReportUnhandledError("UiRenderer", std::make_exception_ptr(InvalidOperationError(
                                           "UiRenderer::Prepare(): texture '" + path +
                                           "': " + (stbi_failure_reason() ? stbi_failure_reason() : "unreadable"))));
  } else {
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    stbi_image_free(pixels);
  }
  textures_.emplace(path, texture);
  return texture;
}

// Copies the list's vertices and indices into the GL buffers and leaves vao_ bound for Draw().
void UiRenderer::Upload() {
  const ImDrawList& list = lists_->list;
  const auto stream = [](GLenum target, unsigned buffer, std::size_t& capacity, const void* data, std::size_t bytes) {
    glBindBuffer(target, buffer);
    if (bytes > capacity) {
      // Grows at least twofold, so a slowly growing UI rarely reallocates: with a capacity of
      // 1000, a need of 1200 gives 2000, and a need of 5000 gives 5000.
      capacity = std::max(bytes, capacity * 2);
      glBufferData(target, static_cast<GLsizeiptr>(capacity), nullptr, GL_DYNAMIC_DRAW);
    }
    glBufferSubData(target, 0, static_cast<GLsizeiptr>(bytes), data);
  };
  // Bound first, because binding the index buffer changes whichever vertex array is current.
  glBindVertexArray(vao_);
  stream(GL_ARRAY_BUFFER, vertexBuffer_, vertexCapacity_, list.VtxBuffer.Data,
         static_cast<std::size_t>(list.VtxBuffer.Size) * sizeof(ImDrawVert));
  stream(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_, indexCapacity_, list.IdxBuffer.Data,
         static_cast<std::size_t>(list.IdxBuffer.Size) * sizeof(ImDrawIdx));
}

void UiRenderer::Draw(Engine& engine, int width, int height) {
  Prepare(engine, width, height);
  const ImDrawList& list = lists_->list;
  // Leaves before any drawing state is touched.
  if (list.IdxBuffer.Size == 0) return;
  Upload();

  // The order in the list decides what covers what, so depth must not; culling is off because the
  // y flip and mirrored elements can reverse the winding.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  // Alpha has its own factors so that an opaque target stays opaque: a source alpha of 0.5 over 1
  // gives 0.5 + 0.5 = 1, where GL_SRC_ALPHA would give 0.75.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(program_.Id());
  // The draw list's frame (pixels, origin top-left) to clip space.
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  // Column by column, as GL expects. At a width of 800, x = 600 becomes 600 * 2 / 800 - 1 = 0.5; y
  // runs from 1 at the top to -1 at the bottom.
  const float projection[16] = {2.0f / w, 0, 0, 0, 0, -2.0f / h, 0, 0, 0, 0, -1.0f, 0, -1.0f, 1.0f, 0, 1.0f};
  glUniformMatrix4fv(projectionUniform_, 1, GL_FALSE, projection);
  glUniform1i(textureUniform_, 0);
  glActiveTexture(GL_TEXTURE0);
  static_assert(sizeof(ImDrawIdx) == 2, "indices are drawn as 16-bit");
  unsigned firstVertex = 0;
  for (const ImDrawCmd& command : list.CmdBuffer) {
    if (command.ElemCount == 0 || command.UserCallback) continue;
    if (command.VtxOffset != firstVertex) {
      firstVertex = command.VtxOffset;
      PointAttributes(firstVertex);  // GLES 3.0 has no base-vertex draw
    }
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(reinterpret_cast<std::uintptr_t>(command.GetTexID())));
    // With a buffer bound, the last argument is a byte offset into it, hence the multiplication by
    // the index size.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(command.ElemCount), GL_UNSIGNED_SHORT,
                   reinterpret_cast<void*>(command.IdxOffset * sizeof(ImDrawIdx)));
  }
  // vao_ remembers the pointers, and the next Draw() assumes they start at vertex 0.
  if (firstVertex != 0) PointAttributes(0);
  glBindVertexArray(0);
  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
}

}  // namespace engine
