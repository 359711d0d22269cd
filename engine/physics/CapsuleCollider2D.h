#pragma once

#include "engine/physics/Collider2D.h"

namespace engine {

struct EnumInfo;

class TypeInfo;

// A box with round ends: Size() is its whole width and height; the ends are half-circles on the short sides.
class CapsuleCollider2D : public Collider2D {
 public:
  static const TypeInfo& StaticType();
  enum class CapsuleDirection { Vertical = 0, Horizontal = 1 };

  // Each >= 0 (default 0.5 wide, 1 high).
  glm::vec2 Size() const { return size_; }
  void SetSize(const glm::vec2& size);
  CapsuleDirection Direction() const { return direction_; }
  void SetDirection(CapsuleDirection direction) { direction_ = direction; }
  Shape2D Geometry(const glm::vec2& scale) const override;

  // The capsule of a whole size and direction centred at the origin, as used by queries too.
  static Shape2D Make(const glm::vec2& size, CapsuleDirection direction);

 protected:
  void CheckValues() override;

 private:
  glm::vec2 size_{0.5f, 1.0f};
  CapsuleDirection direction_ = CapsuleDirection::Vertical;
};

const EnumInfo& ReflectEnum(CapsuleCollider2D::CapsuleDirection*);

}  // namespace engine
