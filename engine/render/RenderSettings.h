#pragma once

#include <glm/vec3.hpp>

namespace engine {

// The look of the world pass: one directional light with ambient, the sky gradient and the fog that fades into its
// horizon colour. Colours are linear RGB 0..1.
struct RenderSettings {
  glm::vec3 lightDirection{-0.4f, -1.0f, 0.3f};  // the way the light travels, world axes (normalised when used)
  glm::vec3 lightColor{0.85f, 0.82f, 0.75f};
  glm::vec3 ambientColor{0.35f, 0.38f, 0.45f};
  glm::vec3 skyZenith{0.20f, 0.42f, 0.80f};   // straight up
  glm::vec3 skyHorizon{0.75f, 0.85f, 0.95f};  // at the horizon; also the fog's colour
  glm::vec3 skyGround{0.45f, 0.50f, 0.55f};   // below the horizon
  float fogStart = 0.35f;                     // where fog begins, as a fraction of the camera's far clip
  glm::vec3 shadowColor{0.0f, 0.0f, 0.0f};
};

}  // namespace engine
