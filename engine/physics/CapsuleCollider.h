#pragma once

#include "engine/physics/Collider.h"

namespace engine {

class TypeInfo;

// A cylinder with half-sphere ends along one local axis.
class CapsuleCollider : public Collider {
 public:
  static const TypeInfo& StaticType();
  // >= 0 (default 0.5).
  float Radius() const { return radius_; }
  void SetRadius(float radius);
  // Whole length end to end, caps included (default 2); a length below 2 × radius counts as a sphere.
  float Height() const { return height_; }
  void SetHeight(float height);
  // Axis of the length: 0 x, 1 y (default), 2 z.
  int Direction() const { return direction_; }
  void SetDirection(int axis);

 protected:
  void CheckValues() override;
  ShapeDescription Shape(const glm::vec3& scale) const override;

 private:
  float radius_ = 0.5f;
  float height_ = 2.0f;
  int direction_ = 1;
};

}  // namespace engine
