#pragma once

#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace engine {

class RectTransform;
class TypeInfo;

// Base of the UI elements that are drawn (Image, Text): a colour, and whether pointers can hit the element's
// rectangle. Pointers hit only raycast targets; a hit goes to the nearest element with a pointer handler, this
// one's own object first (see EventSystem). A target with alpha 0 is still hit, so an invisible image makes an
// input surface. Needs a RectTransform on its object; without one it is never hit.
class Graphic : public Component {
 public:
  static const TypeInfo& StaticType();

  // RGBA, each 0 to 1 (default opaque white); the renderer multiplies alpha by CanvasGroup::EffectiveAlpha.
  glm::vec4 Color() const { return color_; }
  void SetColor(const glm::vec4& color) { color_ = color; }
  bool RaycastTarget() const { return raycastTarget_; }
  void SetRaycastTarget(bool target) { raycastTarget_ = target; }

  RectTransform* GetRectTransform() const;

 protected:
  explicit Graphic(bool raycastTarget) : raycastTarget_(raycastTarget) {}

 private:
  glm::vec4 color_{1.0f};
  bool raycastTarget_;
};

}  // namespace engine
