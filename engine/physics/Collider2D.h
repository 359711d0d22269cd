#pragma once

#include <glm/vec2.hpp>

#include "engine/core/Component.h"

class b2Body;
class b2Fixture;

namespace engine {

class TypeInfo;

class Physics2DWorld;

// The geometry of a 2D collider in its body's frame (the object's x, y and turn about z): a circle (one point), a
// capsule (two points) or a box (four corners) with a radius around it.
struct Shape2D {
  glm::vec2 points[4]{glm::vec2(0.0f), glm::vec2(0.0f), glm::vec2(0.0f), glm::vec2(0.0f)};
  int count = 0;
  float radius = 0.0f;
};

// A 2D collision volume for the 2D queries, in the object's x-y plane; its world z is its depth.
class Collider2D : public Component {
 public:
  static const TypeInfo& StaticType();
  Collider2D();
  ~Collider2D() override;

  bool IsTrigger() const { return isTrigger_; }
  void SetIsTrigger(bool trigger) { isTrigger_ = trigger; }
  // Offset from the object's pivot in its local x, y (scaled with it).
  glm::vec2 Offset() const { return offset_; }
  void SetOffset(const glm::vec2& offset);

  // The geometry at the given world scale (x, y).
  virtual Shape2D Geometry(const glm::vec2& scale) const = 0;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  // Checks values designer data wrote straight into the fields, as the setters would.
  virtual void CheckValues();

 private:
  friend class Physics2DWorld;

  Physics2DWorld* world_ = nullptr;
  b2Body* body_ = nullptr;
  int index_ = -1;  // slot in the world's list
  // The pose the body was last put at: world x, y, angle (radians), scale; compared before each query.
  glm::vec2 syncedPosition_{0.0f};
  float syncedAngle_ = 0.0f;
  glm::vec2 syncedScale_{1.0f};
  Shape2D shape_;  // at syncedScale_
  bool isTrigger_ = false;
  glm::vec2 offset_{0.0f};
};

}  // namespace engine
