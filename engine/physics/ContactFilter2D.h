#pragma once

#include <cstdint>

namespace engine {

// Which 2D colliders and hits a 2D query keeps. All filters off: everything passes.
struct ContactFilter2D {
  bool useTriggers = false;  // false: trigger colliders are skipped
  bool useLayerMask = false;
  bool useDepth = false;         // keep colliders whose world z lies in [minDepth, maxDepth] …
  bool useOutsideDepth = false;  // … or outside it
  bool useNormalAngle = false;   // keep hits whose normal's angle (degrees, from +x anticlockwise) lies in range …
  bool useOutsideNormalAngle = false;  // … or outside it
  std::int32_t layerMask = -1;
  float minDepth = 0.0f;
  float maxDepth = 0.0f;
  float minNormalAngle = 0.0f;
  float maxNormalAngle = 0.0f;

  void SetLayerMask(std::int32_t mask) {
    layerMask = mask;
    useLayerMask = true;
  }
  void SetDepth(float min, float max) {
    minDepth = min;
    maxDepth = max;
    useDepth = true;
  }
  void SetNormalAngle(float min, float max) {
    minNormalAngle = min;
    maxNormalAngle = max;
    useNormalAngle = true;
  }
};

}  // namespace engine
