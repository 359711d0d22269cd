/*
 * Turns an object's transform and a few lens values into pixel rectangles, screen points and the
 * matrices for OpenGL. Enabling a camera enters it in its engine's Screen and runs the values
 * loaded from data through the setters; disabling takes it out again. PixelRect is the base of the
 * projection: Aspect, WorldToScreenPoint and, through Aspect, ProjectionMatrix take their
 * proportions from it, so they follow the Screen's current size with nothing cached here.
 */
#include "engine/render/Camera.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Errors.h"
#include "engine/data/TypeInfo.h"
#include "engine/render/Screen.h"

namespace engine {

Camera::Camera() = default;
Camera::~Camera() = default;

const TypeInfo& Camera::StaticType() {
  // Binds the private fields themselves, so values written through this table skip the setters'
  // checks until OnEnable.
  static const TypeInfo type = TypeInfo::Builder<Camera>("Camera")
                                   .Field("fieldOfView", &Camera::fieldOfView_)
                                   .Field("nearClipPlane", &Camera::nearClipPlane_)
                                   .Field("farClipPlane", &Camera::farClipPlane_)
                                   .Field("viewportRect", &Camera::viewportRect_)
                                   .Build();
  return type;
}

Camera* Camera::Main(Engine& engine) {
  const Screen* screen = engine.FindSystem<Screen>();
  if (!screen || screen->Cameras().empty()) return nullptr;
  return screen->Cameras().front();
}

Camera* Camera::Main() { return Main(Engine::Current()); }

void Camera::OnEnable() {
  // Entered before the checks, which may end in a throw: the camera is listed by then, and
  // onScreen_ lets OnDisable take it out.
  GetEngine().GetSystem<Screen>().Add(*this);
  onScreen_ = true;
  // Designer data writes the fields directly: check them as the setters would. A bad value goes back to its
  // default, so the camera still shows something, and every problem is reported together.
  std::string problems;
  auto note = [&](const InvalidOperationError& error) {
    if (!problems.empty()) problems += "; ";
    problems += error.what();
  };
  try {
    SetFieldOfView(fieldOfView_);
  } catch (const InvalidOperationError& error) {
    note(error);
    fieldOfView_ = kDefaultFieldOfView;
  }
  const float nearValue = nearClipPlane_, farValue = farClipPlane_;
  nearClipPlane_ = 0.0f;  // so each is checked on its own first
  farClipPlane_ = INFINITY;
  // Near 5 with far 2: 5 passes against the infinite far plane, 2 then fails against 5, and both
  // return to their defaults, 0.3 and 1000.
  try {
    SetNearClipPlane(nearValue);
    SetFarClipPlane(farValue);
  } catch (const InvalidOperationError& error) {
    note(error);
    nearClipPlane_ = kDefaultNear;
    farClipPlane_ = kDefaultFar;
  }
  try {
    SetViewportRect(viewportRect_);
  } catch (const InvalidOperationError& error) {
    note(error);
    viewportRect_ = Rect{0.0f, 0.0f, 1.0f, 1.0f};
  }
  if (!problems.empty()) throw InvalidOperationError(problems);
}

void Camera::OnDisable() {
  if (!onScreen_) return;
  GetEngine().GetSystem<Screen>().Remove(*this);
  onScreen_ = false;
}

void Camera::SetFieldOfView(float degrees) {
  // Written as a negated range so that NaN, which fails both comparisons, is refused too.
  if (!(degrees > 0.0f && degrees < 180.0f)) {
    throw InvalidOperationError(fmt::format("Camera::SetFieldOfView(): {}: {} is not an angle in (0, 180) degrees",
                                            OwnerDescription(), degrees));
  }
  fieldOfView_ = degrees;
}

void Camera::SetNearClipPlane(float distance) {
  // Bounded by the current far plane, so to go from 0.3..1000 to 2000..5000 the far plane must be
  // set first.
  if (!(distance > 0.0f && distance < farClipPlane_)) {
    throw InvalidOperationError(
        fmt::format("Camera::SetNearClipPlane(): {}: {} is not a distance in (0, {}), the far "
                    "clip plane",
                    OwnerDescription(), distance, farClipPlane_));
  }
  nearClipPlane_ = distance;
}

void Camera::SetFarClipPlane(float distance) {
  if (!(distance > nearClipPlane_) || !std::isfinite(distance)) {
    throw InvalidOperationError(
        fmt::format("Camera::SetFarClipPlane(): {}: {} is not a finite distance beyond the near "
                    "clip plane at {}",
                    OwnerDescription(), distance, nearClipPlane_));
  }
  farClipPlane_ = distance;
}

void Camera::SetViewportRect(const Rect& rect) {
  // The rectangle may reach past the screen's edge, since PixelRect cuts it there; only its corner
  // has to lie on the screen.
  const bool valid = rect.x >= 0.0f && rect.x < 1.0f && rect.y >= 0.0f && rect.y < 1.0f && rect.width > 0.0f &&
                     rect.height > 0.0f && std::isfinite(rect.width) && std::isfinite(rect.height);
  if (!valid) {
    throw InvalidOperationError(
        fmt::format("Camera::SetViewportRect(): {}: x {}, y {}, width {}, height {} is not a part "
                    "of the screen (x and y in [0, 1), width and height > 0)",
                    OwnerDescription(), rect.x, rect.y, rect.width, rect.height));
  }
  viewportRect_ = rect;
}

Rect Camera::PixelRect() const {
  const Screen& screen = GetEngine().GetSystem<Screen>();
  const auto width = static_cast<float>(screen.Width());
  const auto height = static_cast<float>(screen.Height());
  Rect pixels;
  pixels.x = viewportRect_.x * width;
  pixels.y = viewportRect_.y * height;
  // Cut as a fraction, then scaled: with x 0.5 and XMax() 1.3 on a screen 540 wide, the width is 1
  // * 540 - 270 = 270.
  pixels.width = std::min(viewportRect_.XMax(), 1.0f) * width - pixels.x;
  pixels.height = std::min(viewportRect_.YMax(), 1.0f) * height - pixels.y;
  return pixels;
}

float Camera::Aspect() const {
  const Rect pixels = PixelRect();
  return pixels.width / pixels.height;
}

glm::vec3 Camera::WorldToCameraLocal(const glm::vec3& world) const {
  const Transform& transform = GetTransform();
  // The conjugate undoes a rotation only for a unit quaternion, so the transform's rotation has to
  // be normalised.
  return glm::conjugate(transform.Rotation()) * (world - transform.Position());
}

glm::vec3 Camera::WorldToScreenPoint(const glm::vec3& world) const {
  const glm::vec3 local = WorldToCameraLocal(world);
  const Rect pixels = PixelRect();
  const float halfHeight = std::tan(glm::radians(fieldOfView_) * 0.5f);  // at depth 1
  const float halfWidth = halfHeight * pixels.width / pixels.height;
  const float ndcX = local.x / (local.z * halfWidth);
  // At 90 degrees halfHeight is 1, so local y 5 at depth 10 gives ndcY 0.5; in a viewport 960 high
  // starting at 0 that is 1.5 * 0.5 * 960 = 720.
  const float ndcY = local.y / (local.z * halfHeight);
  return {pixels.x + (ndcX + 1.0f) * 0.5f * pixels.width, pixels.y + (ndcY + 1.0f) * 0.5f * pixels.height, local.z};
}

glm::mat4 Camera::ViewMatrix() const {
  const Transform& transform = GetTransform();
  const glm::mat4 cameraToWorld =
      glm::translate(glm::mat4(1.0f), transform.Position()) * glm::mat4_cast(transform.Rotation());
  // The mirror is applied after the inverse, so it acts on the camera's own z: a point 10 ahead
  // ends up at z -10.
  return glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, 1.0f, -1.0f)) * glm::inverse(cameraToWorld);
}

glm::mat4 Camera::ProjectionMatrix() const {
  return glm::perspective(glm::radians(fieldOfView_), Aspect(), nearClipPlane_, farClipPlane_);
}

}  // namespace engine
