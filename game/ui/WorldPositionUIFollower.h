#pragma once

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class Camera;
class RectTransform;
class TypeInfo;
}  // namespace engine

namespace game {

// Base of on-screen markers that point at something in the world: a derived marker calls UpdateWorldPosition with
// the world position it tracks, and each call places the marker's UI element once, over that position on the screen
// or, when it is off screen or behind the camera, on the screen edge in its direction, the whole element kept
// visible. The marker is expected on a screen-space overlay canvas (world units are screen pixels, origin at the
// bottom-left). It is only moved, never rotated, scaled or hidden.
//
//   {"type": "WorldPositionUIFollower", "cam": {"ref": "camera", "component": "Camera"}}
//
// cam may be left unset: the main camera is then taken before the first frame. The marker needs a RectTransform on
// its own object and a camera when it is placed; nothing of it is checked. Main thread only.
class WorldPositionUIFollower : public engine::Component {
 public:
  static const engine::TypeInfo& StaticType();

  engine::Ref<engine::Camera> cam;

 protected:
  // Takes the marker's own rectangle.
  void OnCreate() override;
  // The main camera when none is set (or it was destroyed).
  void OnFirstFrame() override;
  // Places the marker for a world position.
  virtual void UpdateWorldPosition(const glm::vec3& position);

 private:
  // Where the segment a-b crosses the line y = intersectionY, strictly (touching or lying on it is no crossing);
  // intersectionX 0 and false without a crossing.
  static bool HorizontalLineIntersection(float intersectionY, const glm::vec2& a, const glm::vec2& b,
                                         float& intersectionX);
  // The same for the line x = intersectionX.
  static bool VerticallLineIntersection(float intersectionX, const glm::vec2& a, const glm::vec2& b,
                                        float& intersectionY);

  engine::Ref<engine::RectTransform> rectTransform;
};

}  // namespace game
