/*
 * Moves a UI element to the screen point of a world position. UpdateWorldPosition projects the
 * position, turns a point behind the camera into one outside the screen, pulls an outside point
 * back to the border along the line from the centre, and last clamps for the element's size. It
 * dereferences cam and rectTransform, so OnCreate and OnFirstFrame have to run before the first
 * call.
 */
#include "game/ui/WorldPositionUIFollower.h"

#include <cmath>
#include <limits>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/data/Reflection.h"
#include "engine/render/Camera.h"
#include "engine/ui/RectTransform.h"

namespace game {
namespace {

// Half-open: with xmax 1080, x = 1080 is already outside.
bool Inside(const glm::vec2& p, float xmin, float ymin, float xmax, float ymax) {
  return xmin <= p.x && p.x < xmax && ymin <= p.y && p.y < ymax;
}

float DistanceSquared(const glm::vec2& a, const glm::vec2& b) {
  const glm::vec2 d = a - b;
  return d.x * d.x + d.y * d.y;
}

// The lower bound when below it, else the upper bound when above that: a marker larger than the screen keeps to
// the lower one.
float Clamp(float value, float low, float high) {
  if (value < low) return low;
  if (value > high) return high;
  return value;
}

}  // namespace

const engine::TypeInfo& WorldPositionUIFollower::StaticType() {
  static const engine::TypeInfo type = engine::TypeInfo::Builder<WorldPositionUIFollower>("WorldPositionUIFollower")
                                           .Field("cam", &WorldPositionUIFollower::cam)
                                           .Build();
  return type;
}

void WorldPositionUIFollower::OnCreate() { rectTransform = GetComponent<engine::RectTransform>(); }

void WorldPositionUIFollower::OnFirstFrame() {
  if (cam == nullptr) cam = engine::Camera::Main(GetEngine());
}

bool WorldPositionUIFollower::HorizontalLineIntersection(float intersectionY, const glm::vec2& a, const glm::vec2& b,
                                                         float& intersectionX) {
  if ((a.y < intersectionY && intersectionY < b.y) || (a.y > intersectionY && intersectionY > b.y)) {
    // The strict comparisons above rule out a.y == b.y, so this never divides by zero.
    intersectionX = a.x + (b.x - a.x) * ((intersectionY - a.y) / (b.y - a.y));
    return true;
  }
  intersectionX = 0;
  return false;
}

bool WorldPositionUIFollower::VerticallLineIntersection(float intersectionX, const glm::vec2& a, const glm::vec2& b,
                                                        float& intersectionY) {
  if ((a.x < intersectionX && intersectionX < b.x) || (a.x > intersectionX && intersectionX > b.x)) {
    intersectionY = a.y + (b.y - a.y) * ((intersectionX - a.x) / (b.x - a.x));
    return true;
  }
  intersectionY = 0;
  return false;
}

void WorldPositionUIFollower::UpdateWorldPosition(const glm::vec3& position) {
  const engine::Camera& camera = *cam;
  const engine::Rect rect = camera.PixelRect();
  const float xmin = rect.x, ymin = rect.y, xmax = rect.XMax(), ymax = rect.YMax();
  const glm::vec2 centre{(xmin + xmax) / 2.0f, (ymin + ymax) / 2.0f};

  const glm::vec3 s = camera.WorldToScreenPoint(position);
  glm::vec2 p{s.x, s.y};
  bool push = false;
  glm::vec2 d{0.0f};
  if (s.z > 0.001f) {
    p = {s.x, s.y};
  } else if (s.z < -0.001f) {
    // Behind the camera the projection comes out mirrored in both axes; this mirrors it back. On
    // 1080x1920, (300, 500) becomes (780, 1420).
    const glm::vec2 q{rect.width - s.x, rect.height - s.y};
    if (!Inside(q, xmin, ymin, xmax, ymax)) {
      p = q;
    } else {
      d = q - centre;
      push = true;
    }
  } else {
    // The projection divides by a depth that is almost 0 here, so the direction comes from camera
    // space instead.
    const glm::vec3 local = camera.WorldToCameraLocal(position);
    d = {local.x, local.y};
    push = true;
  }
  if (push) {
    // Scales d to |x| + |y| = 1, then steps width + height from the centre, twice what the half
    // extents add up to, so the point must leave the screen. On 1080x1920, d = (240, 460) gives n
    // = 700 and p of about (1569, 2931).
    const float n = std::abs(d.x) + std::abs(d.y);
    // A direction of almost no length stays undivided, and the marker ends up near the centre.
    if (n > 0.001f) d /= n;
    p = centre + d * (rect.width + rect.height);
  }

  if (!Inside(p, xmin, ymin, xmax, ymax)) {
    // Only the two edges on p's side of the centre can be crossed on the way to it.
    const float xe = p.x > centre.x ? xmax : xmin;
    const float ye = p.y > centre.y ? ymax : ymin;
    float dist = std::numeric_limits<float>::infinity();
    float y = 0;
    if (VerticallLineIntersection(xe, centre, p, y)) {
      p = {xe, y};
      dist = DistanceSquared(p, centre);
    }
    float x = 0;
    // The crossing nearer the centre is the one on the border; the other lies on an edge's
    // extension. For p = (1569, 2931) they are (1080, 1995) and (1041, 1920), and the second wins.
    if (HorizontalLineIntersection(ye, centre, p, x) && DistanceSquared({x, ye}, centre) < dist) p = {x, ye};
  }

  engine::RectTransform& marker = *rectTransform;
  const glm::vec3 scale = marker.GetTransform().LossyScale();
  const glm::vec2 size = marker.Size() * glm::vec2(scale.x, scale.y);
  const glm::vec2 pivot = marker.Pivot();
  // The pivot splits the size between both sides: 100 wide with pivot 0.5 keeps x from 50 to 1030
  // on a 1080 wide screen.
  p.x = Clamp(p.x, xmin + size.x * pivot.x, xmax + size.x * (pivot.x - 1.0f));
  p.y = Clamp(p.y, ymin + size.y * pivot.y, ymax + size.y * (pivot.y - 1.0f));
  marker.GetTransform().SetPosition({p.x, p.y, 0.0f});
}

}  // namespace game
