/*
 * Draws an engine's world through OpenGL, for one camera or for each of the screen's cameras, then
 * runs an optional overlay. Init comes first, and Init, drawing and Shutdown all need the GL
 * context current. For each camera the Gather methods copy the scene into flat arrays, and the
 * Draw methods stream these into GL buffers and issue instanced calls: sky, meshes, shadows, then
 * particles. Meshes and textures are uploaded when first drawn and cached by mesh id and texture
 * path; a mesh's copy is freed once its id is released, a texture's at Shutdown.
 */
#include "engine/render/Renderer.h"

#include <stb_image.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/anim/ParticleEmitter.h"
#include "engine/anim/ParticleEmitterList.h"
#include "engine/core/Engine.h"
#include "engine/core/Errors.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RaycastHit.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/BlobShadow.h"
#include "engine/render/Camera.h"
#include "engine/render/GlHeaders.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderScene.h"
#include "engine/render/Screen.h"
#include "engine/render/WorldShaders.h"

namespace engine {

namespace {

constexpr float kQuad[8] = {-1, -1, 1, -1, 1, 1, -1, 1};  // a triangle fan
constexpr float kShadowLift = 0.02f;                      // world units above the ground, against z-fighting

// Where a renderer's object is drawn: under a dynamic body, moved from the body's physics pose to its drawing
// pose between the last two steps.
glm::mat4 DrawMatrix(const MeshRenderer& renderer) {
  const Transform& transform = renderer.GetTransform();
  glm::mat4 matrix = transform.LocalToWorldMatrix();
  const Rigidbody* body = renderer.GetComponentInParent<Rigidbody>();
  if (body && body->IsActiveAndEnabled() && !body->IsKinematic() && body->InWorld()) {
    // Undoing the physics pose and applying the drawing pose keeps the object's offset from its
    // body. With the body at x = 10 but drawn at 9.5, a child at x = 12 is drawn at 11.5, and when
    // the body turns the child swings round with it.
    const glm::mat4 drawn =
        glm::translate(glm::mat4(1.0f), body->InterpolatedPosition()) * glm::mat4_cast(body->InterpolatedRotation());
    const glm::mat4 now = glm::translate(glm::mat4(1.0f), body->Position()) * glm::mat4_cast(body->Rotation());
    matrix = drawn * glm::inverse(now) * matrix;
  }
  // The scale is applied to the mesh before the offset, so center is not multiplied by size:
  // center.x = 1 moves a box of size.x = 4 by one unit in the object's axes, not four.
  return glm::translate(matrix, renderer.center) * glm::scale(glm::mat4(1.0f), renderer.MeshScale());
}

void SetVec3(int location, const glm::vec3& v) { glUniform3f(location, v.x, v.y, v.z); }

}  // namespace

Renderer::Renderer() = default;
Renderer::~Renderer() { Shutdown(); }

// Builds the programs, looks up their uniforms once and creates the buffers and vertex arrays that
// are shared by all frames. A second call does nothing until Shutdown has run.
void Renderer::Init() {
  if (initialised_) return;
  meshProgram_.Build("mesh", shaders::kMeshVertex, shaders::kMeshFragment);
  skyProgram_.Build("sky", shaders::kSkyVertex, shaders::kSkyFragment);
  shadowProgram_.Build("blob shadow", shaders::kShadowVertex, shaders::kShadowFragment);
  particleProgram_.Build("particle", shaders::kParticleVertex, shaders::kParticleFragment);
  const GlProgram& m = meshProgram_;
  meshUniforms_ = {
      m.Uniform("uViewProjection"), m.Uniform("uColor"),      m.Uniform("uTexture"),   m.Uniform("uTextured"),
      m.Uniform("uToLight"),        m.Uniform("uLightColor"), m.Uniform("uAmbient"),   m.Uniform("uCamera"),
      m.Uniform("uFogColor"),       m.Uniform("uFog"),        m.Uniform("uVoidColor"), m.Uniform("uVoidDepth")};
  skyUniforms_ = {skyProgram_.Uniform("uInverseViewProjection"), skyProgram_.Uniform("uZenith"),
                  skyProgram_.Uniform("uHorizon"), skyProgram_.Uniform("uGround")};
  shadowUniforms_ = {shadowProgram_.Uniform("uViewProjection"), shadowProgram_.Uniform("uShadowColor"),
                     shadowProgram_.Uniform("uCamera"), shadowProgram_.Uniform("uFog")};
  particleUniforms_ = {particleProgram_.Uniform("uViewProjection"), particleProgram_.Uniform("uRight"),
                       particleProgram_.Uniform("uUp")};

  // For the sky, which has no vertex attributes; a core-profile context still refuses to draw
  // without a vertex array bound.
  glGenVertexArrays(1, &emptyVao_);
  // Bound where a material has no usable texture. DrawMeshRuns also compares against its id to
  // decide whether a surface counts as textured.
  const unsigned char white[4] = {255, 255, 255, 255};
  glGenTextures(1, &whiteTexture_);
  glBindTexture(GL_TEXTURE_2D, whiteTexture_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

  glGenBuffers(1, &instanceBuffer_);
  glGenBuffers(1, &shadowBuffer_);
  glGenBuffers(1, &particleBuffer_);
  glGenBuffers(1, &quadBuffer_);
  glBindBuffer(GL_ARRAY_BUFFER, quadBuffer_);
  glBufferData(GL_ARRAY_BUFFER, sizeof kQuad, kQuad, GL_STATIC_DRAW);

  // Shadows: corner, then per instance centre + alpha, axis u, axis v.
  glGenVertexArrays(1, &shadowVao_);
  glBindVertexArray(shadowVao_);
  // glVertexAttribPointer records the buffer bound to GL_ARRAY_BUFFER at that moment, so each bind
  // must come before the pointers that read from it. Later reallocation by Stream keeps the
  // buffer's name, so these pointers stay valid.
  glBindBuffer(GL_ARRAY_BUFFER, quadBuffer_);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  glBindBuffer(GL_ARRAY_BUFFER, shadowBuffer_);
  const auto stride = static_cast<GLsizei>(sizeof(ShadowInstance));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(ShadowInstance, centre)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(ShadowInstance, axisU)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(ShadowInstance, axisV)));
  // A divisor of 1 moves these attributes on once per instance, while attribute 0 still runs
  // through the four corners for each one.
  for (GLuint a = 1; a <= 3; ++a) glVertexAttribDivisor(a, 1);

  // Particles: corner, then per instance centre + size, colour.
  glGenVertexArrays(1, &particleVao_);
  glBindVertexArray(particleVao_);
  glBindBuffer(GL_ARRAY_BUFFER, quadBuffer_);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  glBindBuffer(GL_ARRAY_BUFFER, particleBuffer_);
  const auto particleStride = static_cast<GLsizei>(sizeof(ParticleInstance));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, particleStride,
                        reinterpret_cast<void*>(offsetof(ParticleInstance, centre)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, particleStride,
                        reinterpret_cast<void*>(offsetof(ParticleInstance, color)));
  glVertexAttribDivisor(1, 1);
  glVertexAttribDivisor(2, 1);
  glBindVertexArray(0);

  // Room for an ordinary frame up front. The lists are cleared and refilled for each camera, and
  // clear() keeps the memory, so they allocate only when they outgrow their largest size so far.
  items_.reserve(256);
  instances_.reserve(256);
  shadowInstances_.reserve(16);
  particleInstances_.reserve(512);
  released_.reserve(16);
  initialised_ = true;
}

// Frees the GL objects and marks the renderer as not initialised, so a repeated call does nothing.
// The destructor calls it too, so the GL context must outlive an initialised renderer.
void Renderer::Shutdown() {
  if (!initialised_) return;
  for (auto& [id, mesh] : meshes_) {
    glDeleteVertexArrays(1, &mesh.vao);
    glDeleteBuffers(1, &mesh.vertexBuffer);
    glDeleteBuffers(1, &mesh.indexBuffer);
  }
  meshes_.clear();
  for (auto& [path, texture] : textures_) {
    // A 0 entry marks a texture that could not be loaded and has no GL object.
    if (texture) glDeleteTextures(1, &texture);
  }
  textures_.clear();
  const GLuint buffers[4] = {instanceBuffer_, shadowBuffer_, particleBuffer_, quadBuffer_};
  glDeleteBuffers(4, buffers);
  const GLuint arrays[3] = {emptyVao_, shadowVao_, particleVao_};
  glDeleteVertexArrays(3, arrays);
  glDeleteTextures(1, &whiteTexture_);
  meshProgram_.Release();
  skyProgram_.Release();
  shadowProgram_.Release();
  particleProgram_.Release();
  // New buffers made by another Init start without storage. A capacity left over from the old ones
  // would make Stream write into memory that was never allocated.
  instanceCapacity_ = shadowCapacity_ = particleCapacity_ = 0;
  initialised_ = false;
}

// Copies this draw's data to the start of a buffer, enlarging its storage when it no longer fits.
// Capacity at least doubles each time: with 1000 bytes held and 1200 needed it becomes 2000, so a
// slowly growing scene does not reallocate every frame. The buffer stays bound to GL_ARRAY_BUFFER.
void Renderer::Stream(unsigned buffer, std::size_t& capacity, const void* data, std::size_t bytes) {
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  if (bytes > capacity) {
    capacity = std::max(bytes, capacity * 2);
    // Allocates without data and drops the old contents, which is fine because the whole range in
    // use is written next.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);
  }
  if (bytes > 0) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), data);
}

// Returns the GPU copy of a mesh, making it on first use. The cache goes by the mesh's id, not its
// address, since a new mesh can be allocated where a freed one was. The reference is good until
// the entry is erased.
Renderer::GpuMesh& Renderer::Upload(const Mesh& mesh) {
  const auto found = meshes_.find(mesh.Id());
  if (found != meshes_.end()) return found->second;
  GpuMesh gpu;
  glGenVertexArrays(1, &gpu.vao);
  glGenBuffers(1, &gpu.vertexBuffer);
  glGenBuffers(1, &gpu.indexBuffer);
  glBindVertexArray(gpu.vao);
  glBindBuffer(GL_ARRAY_BUFFER, gpu.vertexBuffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.Vertices().size() * sizeof(MeshVertex)),
               mesh.Vertices().data(), GL_STATIC_DRAW);
  const auto stride = static_cast<GLsizei>(sizeof(MeshVertex));
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, uv)));
  // The index buffer binding is stored in the vertex array itself, so this must happen while
  // gpu.vao is bound, and the array is unbound before anything else can bind an index buffer.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.indexBuffer);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.Indices().size() * sizeof(std::uint32_t)),
               mesh.Indices().data(), GL_STATIC_DRAW);
  // Attributes 3 to 6 take the model matrix's columns and 7 to 9 the normal matrix's, one step per
  // instance. Their pointers are left to DrawMeshRuns, because the offset changes with each run.
  for (GLuint a = 3; a <= 9; ++a) {
    glEnableVertexAttribArray(a);
    glVertexAttribDivisor(a, 1);
  }
  glBindVertexArray(0);
  gpu.indexCount = static_cast<int>(mesh.Indices().size());
  return meshes_.emplace(mesh.Id(), gpu).first->second;
}

// Deletes the GPU copies of meshes that have gone. Doing it here, at the start of a draw, keeps GL
// calls out of the places that drop a mesh, such as MeshRenderer::Rebuild.
void Renderer::FreeReleasedMeshes() {
  Mesh::TakeReleasedIds(released_);
  for (const std::uint64_t id : released_) {
    const auto found = meshes_.find(id);
    // A mesh that was never drawn by this renderer has no copy to free.
    if (found == meshes_.end()) continue;
    glDeleteVertexArrays(1, &found->second.vao);
    glDeleteBuffers(1, &found->second.vertexBuffer);
    glDeleteBuffers(1, &found->second.indexBuffer);
    meshes_.erase(found);
  }
}

// Returns the GL texture for a material, loading it on first use, or the white one when there is
// no path or loading fails. Loading leaves the new texture bound, so the caller binds the result
// itself.
unsigned Renderer::TextureOf(const Material& material) {
  if (material.texture.empty()) return whiteTexture_;
  const auto found = textures_.find(material.texture);
  if (found != textures_.end()) return found->second ? found->second : whiteTexture_;
  unsigned texture = 0;
  const std::filesystem::path relative(material.texture);
  bool inside = relative.is_relative();
  // Any ".." part is refused, even in a path such as "a/../b.png" that would end up inside the
  // folder again.
  for (const auto& part : relative) inside = inside && part != "..";
  if (!inside) {
    ReportUnhandledError(
        "Renderer",
        std::make_exception_ptr(InvalidOperationError("Renderer::Render(): " + material.AssetPath() + ": texture '" +
                                                      material.texture + "' is not a path inside the assets folder")));
  } else {
    int width = 0, height = 0, channels = 0;
    const std::string path = (assetsRoot_ / relative).string();
    stbi_set_flip_vertically_on_load(1);  // GL's rows run bottom-up
    // The final 4 asks for RGBA whatever the file holds, which matches the GL_RGBA upload and
    // keeps each row a multiple of four bytes, as GL's default row alignment expects.
    unsigned char* pixels = stbi_load(path.c_str(), &width, &height, &channels, 4);
    stbi_set_flip_vertically_on_load(0);  // stb's flag is global: other readers get rows top-down
    if (!pixels) {
      ReportUnhandledError("Renderer",
                           std::make_exception_ptr(InvalidOperationError(
                               "Renderer::Render(): " + material.AssetPath() + ": texture '" + material.texture +
                               "': " + (stbi_failure_reason() ? stbi_failure_reason() : "unreadable"))));
    } else {
      glGenTextures(1, &texture);
      glBindTexture(GL_TEXTURE_2D, texture);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
      glGenerateMipmap(GL_TEXTURE_2D);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
      stbi_image_free(pixels);
    }
  }
  // Failures are stored as 0 too, so a bad path is reported once and not on every frame. The file
  // is not tried again until Shutdown clears the cache.
  textures_.emplace(material.texture, texture);
  return texture ? texture : whiteTexture_;
}

// Draws all of the screen's cameras in their list order. The statistics are reset once, so draw
// calls and mesh instances add up over the cameras, while the shadow and particle counts are those
// of a single camera.
void Renderer::RenderScreen(Engine& engine) {
  if (!initialised_) throw InvalidOperationError("Renderer::RenderScreen(): Init() was not called");
  const Screen& screen = engine.GetSystem<Screen>();
  glViewport(0, 0, screen.Width(), screen.Height());
  // Fills whatever parts of the screen no camera covers.
  glClearColor(settings_.skyHorizon.x, settings_.skyHorizon.y, settings_.skyHorizon.z, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  stats_ = {};
  FreeReleasedMeshes();
  for (const Camera* camera : screen.Cameras()) DrawWorld(engine, *camera);
  RunOverlay(engine);
}

// Draws through one camera only. The colour buffer is not cleared here: the sky is drawn over the
// camera's rectangle and pixels outside it keep what they had.
void Renderer::Render(Engine& engine, const Camera& camera) {
  if (!initialised_) throw InvalidOperationError("Renderer::Render(): Init() was not called");
  stats_ = {};
  FreeReleasedMeshes();
  DrawWorld(engine, camera);
  RunOverlay(engine);
}

void Renderer::RunOverlay(Engine& engine) {
  if (!overlay_) return;
  const Screen& screen = engine.GetSystem<Screen>();
  // DrawWorld leaves the viewport on the last camera's rectangle, so it is widened to the whole
  // screen. Blending, depth and culling stay as the last pass that drew left them, which depends
  // on what was in the scene, so an overlay has to set its own.
  glViewport(0, 0, screen.Width(), screen.Height());
  overlay_(screen.Width(), screen.Height());
}

void Renderer::DrawWorld(Engine& engine, const Camera& camera) {
  const Rect pixels = camera.PixelRect();
  const auto x = static_cast<GLint>(pixels.x), y = static_cast<GLint>(pixels.y);
  const auto w = static_cast<GLsizei>(pixels.width), h = static_cast<GLsizei>(pixels.height);
  // An empty rectangle has nothing to draw, and GL rejects a negative size. Fractions are cut off
  // first, so a width of 0.9 pixels also ends here.
  if (w <= 0 || h <= 0) return;
  glViewport(x, y, w, h);
  // glClear ignores the viewport but obeys the scissor box. Without it, each camera would wipe the
  // depth of the whole screen and not just its own rectangle.
  glEnable(GL_SCISSOR_TEST);
  glScissor(x, y, w, h);
  glClear(GL_DEPTH_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  Prepare(engine, camera);
  // The order matters: the sky ignores depth and would paint over anything drawn earlier, while
  // shadows and particles test against the depth the meshes have written and blend over their
  // colours.
  DrawSky(camera);
  DrawMeshes(camera);
  DrawShadows(camera);
  DrawParticles(camera);
  glBindVertexArray(0);
}

// Refills the three instance lists. None of them depends on the camera, so nothing is left out for
// being out of view.
void Renderer::Prepare(Engine& engine, const Camera& /*camera*/) {
  GatherMeshes(engine);
  GatherShadows(engine);
  GatherParticles(engine);
}

void Renderer::DrawSky(const Camera& camera) {
  // The inverse takes clip space back to the world, from which a view direction can be found for
  // each pixel.
  const glm::mat4 inverse = glm::inverse(camera.ProjectionMatrix() * camera.ViewMatrix());
  // Switching off the depth test also stops depth writes, so the cleared depth stays at its
  // farthest value and meshes at any distance pass in front of the sky.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glUseProgram(skyProgram_.Id());
  glUniformMatrix4fv(skyUniforms_.inverseViewProjection, 1, GL_FALSE, glm::value_ptr(inverse));
  SetVec3(skyUniforms_.zenith, settings_.skyZenith);
  SetVec3(skyUniforms_.horizon, settings_.skyHorizon);
  SetVec3(skyUniforms_.ground, settings_.skyGround);
  glBindVertexArray(emptyVao_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++stats_.drawCalls;
}

// Lists the meshes to draw, sorted so that equal material and mesh lie side by side, and then
// writes the instance data in that same order. DrawMeshRuns finds an item's instance by its index,
// so the two lists must match one to one.
void Renderer::GatherMeshes(Engine& engine) {
  items_.clear();
  instances_.clear();
  seeThroughCount_ = 0;
  // FindSystem does not have to find a scene: with none made yet there is nothing to draw, and the
  // lists stay empty.
  const RenderScene* scene = engine.FindSystem<RenderScene>();
  if (!scene) return;
  for (const MeshRenderer* renderer : scene->Renderers()) {
    const Mesh* mesh = renderer->DrawnMesh();
    if (!mesh || mesh->Indices().empty()) continue;
    DrawItem& item = items_.emplace_back();
    item.material = renderer->material.Get();
    item.mesh = mesh;
    item.seeThrough = renderer->seeThrough;
    const glm::mat4 model = DrawMatrix(*renderer);
    // Normals need the inverse transpose to stay perpendicular under uneven scale. Stretching x by
    // 2 turns a normal along (1, 1, 0) into one along (0.5, 1, 0), where the model matrix alone
    // would give (2, 1, 0).
    const glm::mat3 normal = glm::inverseTranspose(glm::mat3(model));
    std::memcpy(item.model, glm::value_ptr(model), sizeof item.model);
    std::memcpy(item.normal, glm::value_ptr(normal), sizeof item.normal);
  }
  if (items_.empty()) return;
  std::sort(items_.begin(), items_.end(), [](const DrawItem& a, const DrawItem& b) {
    // The see-through ones last: their ghost goes between the others and themselves.
    if (a.seeThrough != b.seeThrough) return b.seeThrough;
    // std::less gives a total order over unrelated pointers, which a plain < does not promise and
    // std::sort needs. Renderers without a material compare as null and so form a group of their
    // own.
    if (a.material != b.material) return std::less<const Material*>()(a.material, b.material);
    return a.mesh->Id() < b.mesh->Id();
  });
  seeThroughCount_ = 0;
  for (const DrawItem& item : items_) {
    // As these are sorted last, the count alone marks where they begin.
    if (item.seeThrough) ++seeThroughCount_;
    Instance& instance = instances_.emplace_back();
    std::memcpy(instance.model, item.model, sizeof instance.model);
    std::memcpy(instance.normal, item.normal, sizeof instance.normal);
  }
}

// Uploads the instances once and draws them in up to three passes: the ordinary meshes, then the
// ghosts of the see-through ones, then those meshes in full. All passes read the same buffer and
// uniforms; only the depth and blend state and the alpha differ.
void Renderer::DrawMeshes(const Camera& camera) {
  if (items_.empty()) return;
  Stream(instanceBuffer_, instanceCapacity_, instances_.data(), instances_.size() * sizeof(Instance));

  const glm::mat4 viewProjection = camera.ProjectionMatrix() * camera.ViewMatrix();
  const glm::vec3 eye = camera.GetTransform().Position();
  const float far = camera.FarClipPlane();
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_TRUE);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(GL_CW);  // see the class comment
  glDisable(GL_BLEND);
  glUseProgram(meshProgram_.Id());
  glUniformMatrix4fv(meshUniforms_.viewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
  // The setting is the way the light travels, so it is turned round to point at the light. It must
  // not be zero, as a zero vector cannot be normalised.
  SetVec3(meshUniforms_.toLight, -glm::normalize(settings_.lightDirection));
  SetVec3(meshUniforms_.lightColor, settings_.lightColor);
  SetVec3(meshUniforms_.ambient, settings_.ambientColor);
  SetVec3(meshUniforms_.camera, eye);
  SetVec3(meshUniforms_.fogColor, settings_.skyHorizon);
  // Fog start and end as distances: with fogStart at 0.35 and a far clip of 200 it runs from 70 to
  // 200. DrawShadows uses the same range, so shadows fade along with the ground.
  glUniform2f(meshUniforms_.fog, settings_.fogStart * far, far);
  SetVec3(meshUniforms_.voidColor, settings_.voidColor);
  glUniform2f(meshUniforms_.voidDepth, settings_.voidTop, settings_.voidBottom);
  glUniform1i(meshUniforms_.texture, 0);
  glActiveTexture(GL_TEXTURE0);
  // With 10 items of which 3 are see-through, the ordinary ones are 0 to 6 and the see-through
  // ones 7 to 9.
  const std::size_t opaque = items_.size() - seeThroughCount_;
  DrawMeshRuns(0, opaque, 1.0f);
  if (seeThroughCount_ == 0) return;

  // The ghost, where something else drawn so far is nearer: blended over it, depth left alone. Drawn before the
  // see-through meshes themselves, so their own parts never ghost through each other where they are in sight.
  glDepthFunc(GL_GREATER);
  glDepthMask(GL_FALSE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  DrawMeshRuns(opaque, items_.size(), settings_.seeThroughOpacity);
  // Back to solid drawing for the meshes themselves. The shadow and particle passes set no depth
  // function of their own, so they also rely on GL_GREATER being gone.
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  DrawMeshRuns(opaque, items_.size(), 1.0f);
}

// Draws items from up to but not including to, with one instanced call for each run that shares a
// material and a mesh. The range must be sorted as GatherMeshes leaves it; otherwise runs break up
// into more calls. DrawMeshes must have bound the program and set the other uniforms.
void Renderer::DrawMeshRuns(std::size_t from, std::size_t to, float alpha) {
  const auto stride = static_cast<GLsizei>(sizeof(Instance));
  const Material* boundMaterial = nullptr;
  bool first = true;
  for (std::size_t start = from; start < to;) {
    std::size_t end = start + 1;
    while (end < to && items_[end].material == items_[start].material && items_[end].mesh == items_[start].mesh) {
      ++end;
    }
    const Material* material = items_[start].material;
    // Colour and texture are set only when the material changes between runs. The first flag is
    // needed because a null material is a valid one and would look already bound at the start.
    if (first || material != boundMaterial) {
      const glm::vec4 color = material ? material->color : glm::vec4(1.0f);
      glUniform4f(meshUniforms_.color, color.r, color.g, color.b, color.a * alpha);
      const unsigned texture = material ? TextureOf(*material) : whiteTexture_;
      glBindTexture(GL_TEXTURE_2D, texture);
      glUniform1f(meshUniforms_.textured, texture != whiteTexture_ ? 1.0f : 0.0f);
      boundMaterial = material;
      first = false;
    }
    // Called before the vertex array is bound, because a first upload ends by unbinding it.
    const GpuMesh& gpu = Upload(*items_[start].mesh);
    glBindVertexArray(gpu.vao);
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
    // The run's first instance is reached by shifting the attribute pointers, as this draw call
    // counts instances from 0. For a run of items 5 to 7 the base is 5 * sizeof(Instance), and the
    // call draws 3.
    const std::size_t base = start * sizeof(Instance);
    for (GLuint column = 0; column < 4; ++column) {
      // A matrix attribute is passed one column at a time: column 2 of the model begins 2 * 4
      // floats, or 32 bytes, after its first number.
      glVertexAttribPointer(3 + column, 4, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<void*>(base + offsetof(Instance, model) + column * 4 * sizeof(float)));
    }
    for (GLuint column = 0; column < 3; ++column) {
      glVertexAttribPointer(7 + column, 3, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<void*>(base + offsetof(Instance, normal) + column * 3 * sizeof(float)));
    }
    glDrawElementsInstanced(GL_TRIANGLES, gpu.indexCount, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(end - start));
    ++stats_.drawCalls;
    // A ghost pass with an opacity below 1 is not counted, so a see-through mesh counts once
    // although it is drawn twice.
    if (alpha >= 1.0f) stats_.instances += static_cast<int>(end - start);
    start = end;
  }
}

// Casts a ray straight down from each blob shadow and places a quad on the nearest surface that is
// not part of the object itself. The quad shrinks and fades with height, and where nothing is hit
// within maxHeight there is no shadow.
void Renderer::GatherShadows(Engine& engine) {
  shadowInstances_.clear();
  const RenderScene* scene = engine.FindSystem<RenderScene>();
  PhysicsWorld* physics = engine.FindSystem<PhysicsWorld>();
  if (!scene || !physics || scene->Shadows().empty()) return;
  std::array<RaycastHit, 8> hits;
  for (const BlobShadow* shadow : scene->Shadows()) {
    // Written as "not greater than zero" so that NaN is refused along with zero and negatives.
    // maxHeight is a divisor further down.
    if (!(shadow->maxHeight > 0.0f) || !(shadow->radius > 0.0f)) continue;
    const Transform& transform = shadow->GetTransform();
    glm::vec3 origin = transform.Position();
    if (const Rigidbody* body = shadow->GetComponentInParent<Rigidbody>();
        body && !body->IsKinematic() && body->InWorld()) {
      // Shifts the ray by the same step from physics to drawing position that DrawMatrix gives the
      // meshes, so the shadow stays under the body as it is drawn.
      origin += body->InterpolatedPosition() - body->Position();
    }
    const int count = physics->RaycastNonAlloc(origin, {0, -1, 0}, hits, shadow->maxHeight, shadow->layerMask,
                                               QueryTriggerInteraction::Ignore);
    const RaycastHit* ground = nullptr;
    // Keeps the closest hit without relying on the order of the results. The eight places in hits
    // are shared with the object's own colliders, which are passed over here.
    for (int i = 0; i < count; ++i) {
      const Collider* collider = hits[static_cast<std::size_t>(i)].collider.Get();
      if (!collider || collider->GetTransform().IsChildOf(transform)) continue;  // its own body
      if (!ground || hits[static_cast<std::size_t>(i)].distance < ground->distance) ground = &hits[i];
    }
    if (!ground) continue;
    // At distance 1 with maxHeight 4 closeness is 0.75: the radius is multiplied by 0.875 and an
    // opacity of 0.6 becomes 0.45. At full height the radius is down to half and the alpha to
    // zero.
    const float closeness = 1.0f - ground->distance / shadow->maxHeight;  // 1 on the ground, 0 at maxHeight
    const float radius = shadow->radius * (0.5f + 0.5f * closeness);
    const glm::vec3 normal = ground->normal;
    // The helper must not be parallel to the normal, or the cross product would be zero and could
    // not be normalised. On flat ground, with normal (0, 1, 0), the x axis is taken, which gives u
    // along z and v along x.
    const glm::vec3 helper = std::abs(normal.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
    const glm::vec3 u = glm::normalize(glm::cross(helper, normal)) * radius;
    // The normal has unit length and is perpendicular to u, so v comes out with the same length,
    // the radius.
    const glm::vec3 v = glm::cross(normal, u);
    const glm::vec3 centre = ground->point + normal * kShadowLift;
    ShadowInstance& instance = shadowInstances_.emplace_back();
    const float alpha = std::clamp(shadow->opacity, 0.0f, 1.0f) * closeness;
    std::memcpy(instance.centre, glm::value_ptr(glm::vec4(centre, alpha)), sizeof instance.centre);
    std::memcpy(instance.axisU, glm::value_ptr(u), sizeof instance.axisU);
    std::memcpy(instance.axisV, glm::value_ptr(v), sizeof instance.axisV);
  }
}

// Draws all blob shadows in one call, blended over the meshes that are already there.
void Renderer::DrawShadows(const Camera& camera) {
  if (shadowInstances_.empty()) return;
  Stream(shadowBuffer_, shadowCapacity_, shadowInstances_.data(), shadowInstances_.size() * sizeof(ShadowInstance));
  const glm::mat4 viewProjection = camera.ProjectionMatrix() * camera.ViewMatrix();
  const float far = camera.FarClipPlane();
  glEnable(GL_DEPTH_TEST);
  // Shadows are tested against depth but do not write it, so overlapping ones both show and none
  // hides a particle drawn later.
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(shadowProgram_.Id());
  glUniformMatrix4fv(shadowUniforms_.viewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
  SetVec3(shadowUniforms_.shadowColor, settings_.shadowColor);
  SetVec3(shadowUniforms_.camera, camera.GetTransform().Position());
  glUniform2f(shadowUniforms_.fog, settings_.fogStart * far, far);
  glBindVertexArray(shadowVao_);
  glDrawArraysInstanced(GL_TRIANGLE_FAN, 0, 4, static_cast<GLsizei>(shadowInstances_.size()));
  ++stats_.drawCalls;
  stats_.shadows = static_cast<int>(shadowInstances_.size());
  // Must be restored: glClear obeys the depth mask, so the next camera's depth clear would
  // otherwise do nothing.
  glDepthMask(GL_TRUE);
}

// Flattens the particles of all listed emitters into one array, so that a single call can draw
// them. Size travels in the fourth component beside the world position.
void Renderer::GatherParticles(Engine& engine) {
  particleInstances_.clear();
  const ParticleEmitterList* list = engine.FindSystem<ParticleEmitterList>();
  if (!list) return;
  for (const ParticleEmitter* emitter : list->Emitters()) {
    for (const ParticleEmitter::Particle& particle : emitter->Particles()) {
      ParticleInstance& instance = particleInstances_.emplace_back();
      const glm::vec3 position = emitter->WorldPositionOf(particle);
      std::memcpy(instance.centre, glm::value_ptr(glm::vec4(position, emitter->SizeOf(particle))),
                  sizeof instance.centre);
      std::memcpy(instance.color, glm::value_ptr(emitter->ColorOf(particle)), sizeof instance.color);
    }
  }
}

// Draws all particles as quads that face the camera. They need no sorting by distance, because
// additive blending gives the same sum in any order and depth is not written.
void Renderer::DrawParticles(const Camera& camera) {
  if (particleInstances_.empty()) return;
  Stream(particleBuffer_, particleCapacity_, particleInstances_.data(),
         particleInstances_.size() * sizeof(ParticleInstance));
  const glm::mat4 viewProjection = camera.ProjectionMatrix() * camera.ViewMatrix();
  const glm::quat rotation = camera.GetTransform().Rotation();
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);  // added to what lies behind: flames and glows light it up
  glUseProgram(particleProgram_.Id());
  glUniformMatrix4fv(particleUniforms_.viewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
  // The camera's right and up axes in the world, shared by all particles. Spanning each quad along
  // these keeps it parallel to the screen however the camera turns.
  SetVec3(particleUniforms_.right, rotation * glm::vec3(1, 0, 0));
  SetVec3(particleUniforms_.up, rotation * glm::vec3(0, 1, 0));
  glBindVertexArray(particleVao_);
  glDrawArraysInstanced(GL_TRIANGLE_FAN, 0, 4, static_cast<GLsizei>(particleInstances_.size()));
  ++stats_.drawCalls;
  stats_.particles = static_cast<int>(particleInstances_.size());
  glDepthMask(GL_TRUE);
}

}  // namespace engine
