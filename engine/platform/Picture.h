#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// RGBA pixels, 8 bits a channel, rows from the top down (as image files keep them).
struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;  // width * height * 4

  // Channel values of pixel (x, y), y counted from the top.
  const std::uint8_t* At(int x, int y) const {
    return pixels.data() +
           (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
  }
};

}  // namespace engine
