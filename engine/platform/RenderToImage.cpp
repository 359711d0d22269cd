/*
 * Renders one picture offscreen and hands it back as RGBA bytes, top row first, which SavePng can
 * then write out. RenderToImage checks the size and either uses the caller's renderer or builds a
 * hidden window and a renderer for the one call; both ways end in Draw. Draw relies on a GL
 * context being current and on two scope guards, one for the framebuffer and one for the Screen's
 * size, so both are undone even when drawing throws.
 */
#include "engine/platform/RenderToImage.h"

#include <fmt/format.h>
#include <stb_image_write.h>

#include "engine/core/Engine.h"
#include "engine/core/Errors.h"
#include "engine/platform/SdlPlatform.h"
#include "engine/render/GlHeaders.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"

namespace engine {

namespace {

// At the limit a picture takes 8192 x 8192 x 4 bytes, 256 MiB, and Draw holds two such buffers
// while it flips the rows.
constexpr int kMaxSide = 8192;

// A framebuffer of colour and depth for one picture, freed on the way out.
class OffscreenTarget {
 public:
  // Leaves the new framebuffer bound, so later drawing and reading go to it. An incomplete one is
  // only noted, not thrown here, so the destructor still runs and frees the GL names.
  OffscreenTarget(int width, int height) {
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glGenRenderbuffers(2, renderbuffers_);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers_[0]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffers_[0]);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers_[1]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, renderbuffers_[1]);
    complete_ = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  }
  ~OffscreenTarget() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteRenderbuffers(2, renderbuffers_);
    glDeleteFramebuffers(1, &framebuffer_);
  }
  // A copy would delete the same GL names a second time.
  OffscreenTarget(const OffscreenTarget&) = delete;
  OffscreenTarget& operator=(const OffscreenTarget&) = delete;
  bool Complete() const { return complete_; }

 private:
  GLuint framebuffer_ = 0;
  GLuint renderbuffers_[2] = {0, 0};
  bool complete_ = false;
};

// Puts the Screen's size back however the drawing ends.
class ScreenSize {
 public:
  // The old size is read in the initialisers, before SetSize overwrites it.
  ScreenSize(Screen& screen, int width, int height)
      : screen_(screen), width_(screen.Width()), height_(screen.Height()) {
    screen.SetSize(width, height);
  }
  ~ScreenSize() { screen_.SetSize(width_, height_); }
  ScreenSize(const ScreenSize&) = delete;
  ScreenSize& operator=(const ScreenSize&) = delete;

 private:
  Screen& screen_;
  int width_, height_;
};

Picture Draw(Engine& engine, const Camera& camera, int width, int height, Renderer& renderer) {
  OffscreenTarget target(width, height);
  if (!target.Complete()) {
    throw InvalidOperationError(fmt::format("RenderToImage(): no {} x {} framebuffer", width, height));
  }
  {
    // The inner block ends the size change before the pixels are read, while the target stays
    // bound for glReadPixels.
    ScreenSize size(engine.GetSystem<Screen>(), width, height);
    const RenderSettings& settings = renderer.Settings();
    glViewport(0, 0, width, height);
    glClearColor(settings.skyHorizon.x, settings.skyHorizon.y, settings.skyHorizon.z, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    renderer.Render(engine, camera);
  }
  Picture image;
  image.width = width;
  image.height = height;
  image.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  std::vector<std::uint8_t> rows(image.pixels.size());
  // Rows are packed without padding, as the stride below assumes; an alignment of 8 would stretch
  // a 3 pixel row from 12 to 16 bytes.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
  // GL reads bottom-up; the image runs top-down.
  const std::size_t stride = static_cast<std::size_t>(width) * 4;
  // With height 3, image rows 0, 1, 2 come from GL rows 2, 1, 0.
  for (int y = 0; y < height; ++y) {
    std::copy_n(rows.data() + static_cast<std::size_t>(height - 1 - y) * stride, stride,
                image.pixels.data() + static_cast<std::size_t>(y) * stride);
  }
  return image;
}

}  // namespace

Picture RenderToImage(Engine& engine, const Camera& camera, int width, int height, Renderer* renderer) {
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) {
    throw InvalidOperationError(
        fmt::format("RenderToImage(): {} x {}: each side must be 1..{} pixels", width, height, kMaxSide));
  }
  if (renderer) return Draw(engine, camera, width, height, *renderer);
  SdlPlatform platform;
  WindowSettings settings;
  settings.hidden = true;
  settings.vsync = false;
  settings.width = 16;
  settings.height = 16;
  // The window's size is set here, not by the picture: keep the Screen as it was.
  const int screenWidth = engine.GetSystem<Screen>().Width(), screenHeight = engine.GetSystem<Screen>().Height();
  try {
    platform.Init(engine, settings);
  } catch (const InvalidOperationError& error) {
    throw InvalidOperationError(fmt::format("RenderToImage(): {}", error.what()));
  }
  // Init gave the Screen the small window's size. This must come before Draw, whose guard would
  // otherwise save that size and put it back.
  engine.GetSystem<Screen>().SetSize(screenWidth, screenHeight);
  Renderer made;
  made.Init();
  Picture image = Draw(engine, camera, width, height, made);
  // The renderer goes first, while the context that platform.Shutdown() deletes still exists.
  made.Shutdown();
  platform.Shutdown();
  return image;
}

void SavePng(const Picture& image, const std::filesystem::path& path) {
  // Four bytes per pixel: a 2 x 3 image must hold exactly 24. The sides are widened before
  // multiplying so the product cannot overflow int.
  if (image.width < 1 || image.height < 1 ||
      image.pixels.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4) {
    throw InvalidOperationError(fmt::format("SavePng(): {}: the image has no pixels", path.string()));
  }
  if (!stbi_write_png(path.string().c_str(), image.width, image.height, 4, image.pixels.data(), image.width * 4)) {
    throw InvalidOperationError(fmt::format("SavePng(): {}: cannot be written", path.string()));
  }
}

}  // namespace engine
