#pragma once

#include <glm/glm.hpp>

namespace engine {

class TypeInfo;

// An axis-aligned rectangle: its minimum corner (x, y) and its size. Screen rectangles are in pixels with the origin
// at the bottom-left, x right and y up. Designer data: {"x": 0, "y": 0, "width": 1, "height": 1}.
struct Rect {
  static const TypeInfo& StaticType();

  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;

  float XMax() const { return x + width; }
  float YMax() const { return y + height; }
  glm::vec2 Min() const { return {x, y}; }
  glm::vec2 Max() const { return {x + width, y + height}; }
  glm::vec2 Center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  glm::vec2 Size() const { return {width, height}; }
  // The minimum edges belong to the rectangle, the maximum ones do not.
  bool Contains(const glm::vec2& point) const {
    return point.x >= x && point.x < x + width && point.y >= y && point.y < y + height;
  }
  friend bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace engine
