/*
 * Keeps a pixel size and a list of camera pointers it does not own.
 */
#include "engine/render/Screen.h"

#include <fmt/format.h>

#include <algorithm>

#include "engine/core/Errors.h"

namespace engine {

Screen::Screen(Engine& /*engine*/) {}

void Screen::SetSize(int width, int height) {
  // Checked before either assignment, so a refused size leaves the old one whole.
  if (width <= 0 || height <= 0) {
    throw InvalidOperationError(fmt::format("Screen::SetSize(): {} x {} is not a size in pixels > 0", width, height));
  }
  width_ = width;
  height_ = height;
}

void Screen::Add(Camera& camera) { cameras_.push_back(&camera); }

// Keeps the others' order; an absent camera changes nothing.
void Screen::Remove(Camera& camera) { std::erase(cameras_, &camera); }

}  // namespace engine
