#pragma once

#include <string>

#include "engine/ui/Graphic.h"

namespace engine {

class FieldProblems;
class TypeInfo;

// A rectangle filled with its colour, or with a texture tinted by it. A raycast target by default.
//
// Designer data: {"type": "Image", "color": "#ffffffff", "texture": "ui/button.png", "raycastTarget": true};
// "texture" is a path inside the assets folder, "" (the default) for a plain colour.
class Image : public Graphic {
 public:
  static const TypeInfo& StaticType();
  Image() : Graphic(true) {}

  const std::string& Texture() const { return texture_; }
  // A relative path that stays inside the assets folder, or ""; else InvalidOperationError.
  void SetTexture(std::string path);

 private:
  friend void CheckImageValues(const Image& image, FieldProblems& problems);

  void OnEnable() override;

  std::string texture_;
};

}  // namespace engine
