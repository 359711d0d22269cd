#pragma once

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/render/Rect.h"

namespace engine {

class Engine;
class TypeInfo;

// A perspective view of the world from its object's position, looking along the object's +z axis with +x to the
// right and +y up, drawn into its rectangle of the Screen. The object's scale does not change the view.
//
// Screen points are pixels with the origin at the bottom-left of the screen; their z is the depth, the signed
// distance in front of the camera along its view axis in world units (negative behind it). A point behind the
// camera projects mirrored through the centre, as the homogeneous division makes it.
//
// The renderer takes ViewMatrix() and ProjectionMatrix() (OpenGL conventions); the view matrix mirrors z, since
// OpenGL looks along -z, so the renderer culls clockwise faces as front faces.
//
// Designer data: {"type": "Camera", "fieldOfView": 60, "nearClipPlane": 0.3, "farClipPlane": 1000,
// "viewportRect": {"x": 0, "y": 0, "width": 1, "height": 1}}.
class Camera : public Component {
 public:
  static const TypeInfo& StaticType();
  Camera();
  ~Camera() override;

  // The first enabled camera of the engine, in the order they were switched on; nullptr when there is none.
  static Camera* Main(Engine& engine);
  static Camera* Main();  // of the current engine

  // Vertical field of view, degrees in (0, 180) (default 60).
  float FieldOfView() const { return fieldOfView_; }
  void SetFieldOfView(float degrees);
  // Distances along the view axis, world units: 0 < near < far, both finite (default 0.3 and 1000).
  float NearClipPlane() const { return nearClipPlane_; }
  void SetNearClipPlane(float distance);
  float FarClipPlane() const { return farClipPlane_; }
  void SetFarClipPlane(float distance);
  // The part of the screen it draws into, as fractions of the screen's size: x and y in [0, 1), width and height
  // > 0 (default the whole screen). What lies beyond the screen's edge is cut off.
  const Rect& ViewportRect() const { return viewportRect_; }
  void SetViewportRect(const Rect& rect);

  // The viewport in pixels of its engine's Screen.
  Rect PixelRect() const;
  // Width over height of PixelRect().
  float Aspect() const;

  // A world point in the camera's own frame: x right, y up, z forward (the depth), world units.
  glm::vec3 WorldToCameraLocal(const glm::vec3& world) const;
  // A world point in screen pixels (x, y) with its depth (z). A point at depth 0 has no projection: its x and y
  // are not finite.
  glm::vec3 WorldToScreenPoint(const glm::vec3& world) const;

  // World to OpenGL eye space (looking along -z).
  glm::mat4 ViewMatrix() const;
  // OpenGL clip space from eye space, depth -1 at near to 1 at far.
  glm::mat4 ProjectionMatrix() const;

 private:
  void OnEnable() override;
  void OnDisable() override;

  static constexpr float kDefaultFieldOfView = 60.0f, kDefaultNear = 0.3f, kDefaultFar = 1000.0f;

  float fieldOfView_ = kDefaultFieldOfView;
  float nearClipPlane_ = kDefaultNear;
  float farClipPlane_ = kDefaultFar;
  Rect viewportRect_{0.0f, 0.0f, 1.0f, 1.0f};
  bool onScreen_ = false;  // in its Screen's list of cameras
};

}  // namespace engine
