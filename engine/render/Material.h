#pragma once

#include <glm/vec4.hpp>
#include <string>

#include "engine/data/DataAsset.h"

namespace engine {

class TypeInfo;

// How a surface looks: a colour, optionally multiplied by a texture, lit by the scene's light.
//
// Designer data (assets/materials/*.json):
//   {"type": "Material", "color": "#d04030ff", "texture": "textures/ground.png"}
// `texture` is a PNG path relative to the assets folder (empty: none); a texture that cannot be read is reported
// once and the material draws in its colour alone.
class Material : public DataAsset {
 public:
  static const TypeInfo& StaticType();

  glm::vec4 color{1.0f};  // RGBA, linear 0..1 (default opaque white)
  std::string texture;    // assets-relative PNG path, or empty
};

}  // namespace engine
