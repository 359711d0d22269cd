#pragma once

#include "engine/physics/Collider2D.h"

namespace engine {

class TypeInfo;

class BoxCollider2D : public Collider2D {
 public:
  static const TypeInfo& StaticType();
  // Full width and height before scale, each >= 0 (default 1, 1).
  glm::vec2 Size() const { return size_; }
  void SetSize(const glm::vec2& size);
  Shape2D Geometry(const glm::vec2& scale) const override;

 protected:
  void CheckValues() override;

 private:
  glm::vec2 size_{1.0f};
};

}  // namespace engine
