#pragma once

#include <filesystem>

#include "engine/platform/Picture.h"

namespace engine {

class Camera;
class Engine;
class Renderer;

// Draws what `camera` sees, w x h pixels, into an offscreen framebuffer and reads it back. The engine's Screen has
// that size while it draws and gets its old size back after. With `renderer` given (its context current) that
// renderer draws; without, a hidden SDL window (the offscreen video driver unless SDL_VIDEODRIVER names another)
// and a renderer are made for the call. Call after a frame, as Renderer::Render.
//
// InvalidOperationError ("RenderToImage(): …") for a size outside 1..8192 or when no GL context can be made: a
// machine without GL fails loudly.
Picture RenderToImage(Engine& engine, const Camera& camera, int width, int height, Renderer* renderer = nullptr);

// Writes `image` as a PNG file. InvalidOperationError naming the path when it cannot be written.
void SavePng(const Picture& image, const std::filesystem::path& path);

}  // namespace engine
