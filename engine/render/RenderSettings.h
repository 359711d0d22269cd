#pragma once

#include <glm/vec3.hpp>

namespace engine {

// The look of the world pass: one directional light with ambient, the sky gradient and the fog that fades into its
// horizon colour. Colours are linear RGB 0..1.
struct RenderSettings {
  glm::vec3 lightDirection{-0.4f, -1.0f, 0.3f};  // the way the light travels, world axes (normalised when used)
  glm::vec3 lightColor{0.85f, 0.82f, 0.75f};
  glm::vec3 ambientColor{0.35f, 0.38f, 0.45f};
  glm::vec3 skyZenith{0.16f, 0.45f, 0.92f};   // straight up
  glm::vec3 skyHorizon{0.78f, 0.88f, 0.98f};  // at the horizon; also the fog's colour
  glm::vec3 skyGround{0.14f, 0.12f, 0.30f};   // below the horizon: the void under the course
  float fogStart = 0.35f;                     // where fog begins, as a fraction of the camera's far clip
  glm::vec3 shadowColor{0.0f, 0.0f, 0.0f};
  // Below the course the world sinks into the void: surfaces darken from voidTop down to voidBottom (world y).
  glm::vec3 voidColor{0.10f, 0.08f, 0.22f};
  float voidTop = -1.0f;
  float voidBottom = -9.0f;
  float seeThroughOpacity = 0.7f;  // of see-through meshes where hidden, 0..1
};

}  // namespace engine
