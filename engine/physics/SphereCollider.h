#pragma once

#include "engine/physics/Collider.h"

namespace engine {

class TypeInfo;

class SphereCollider : public Collider {
 public:
  static const TypeInfo& StaticType();
  // World units before scale, >= 0 (default 0.5); scaled by the largest axis of the object's scale.
  float Radius() const { return radius_; }
  void SetRadius(float radius);

 protected:
  void CheckValues() override;
  ShapeDescription Shape(const glm::vec3& scale) const override;

 private:
  float radius_ = 0.5f;
};

}  // namespace engine
