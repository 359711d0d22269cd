#pragma once

#include "engine/physics/Collider2D.h"

namespace engine {

class TypeInfo;

class CircleCollider2D : public Collider2D {
 public:
  static const TypeInfo& StaticType();
  // >= 0 (default 0.5); scaled by the larger of the x and y scales.
  float Radius() const { return radius_; }
  void SetRadius(float radius);
  Shape2D Geometry(const glm::vec2& scale) const override;

 protected:
  void CheckValues() override;

 private:
  float radius_ = 0.5f;
};

}  // namespace engine
