#pragma once

#include <cstdint>

namespace engine {

// A signed 32-bit set of layers: bit n is layer n; -1 is every layer, -5 every layer but layer 2. In designer data
// a number or a list of layer numbers.
struct LayerMask {
  std::int32_t value = -1;

  bool Contains(int layer) const {
    return layer >= 0 && layer < 32 && ((static_cast<std::uint32_t>(value) >> layer) & 1u);
  }
  friend bool operator==(LayerMask, LayerMask) = default;
};

}  // namespace engine
