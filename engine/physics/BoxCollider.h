#pragma once

#include "engine/physics/Collider.h"

namespace engine {

class TypeInfo;

class BoxCollider : public Collider {
 public:
  static const TypeInfo& StaticType();
  // Full size on each local axis before scale, each >= 0 (default 1, 1, 1).
  glm::vec3 Size() const { return size_; }
  void SetSize(const glm::vec3& size);

 protected:
  void CheckValues() override;
  ShapeDescription Shape(const glm::vec3& scale) const override;

 private:
  glm::vec3 size_{1.0f};
};

}  // namespace engine
