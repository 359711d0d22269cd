#include "engine/core/MathUtils.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

constexpr glm::vec3 kUp(0.0f, 1.0f, 0.0f);
constexpr glm::vec3 kForward(0.0f, 0.0f, 1.0f);
constexpr double kDegPerRad = 57.295779513082320876798154814105;

float DegreesFromRadians(double radians) { return NormalizeAngle360(static_cast<float>(radians * kDegPerRad)); }

}  // namespace

glm::quat HeadingToRotation(float headingDeg) { return glm::angleAxis(glm::radians(headingDeg), kUp); }

float RotationToHeading(const glm::quat& rotation) { return DirectionHeading(rotation * kForward); }

glm::vec3 HeadingToDirection(float headingDeg) {
  const float h = glm::radians(headingDeg);
  return {std::sin(h), 0.0f, std::cos(h)};
}

float DirectionHeading(const glm::vec3& direction) {
  if (direction.x == 0.0f && direction.z == 0.0f) return 0.0f;
  return DegreesFromRadians(std::atan2(double(direction.x), double(direction.z)));
}

glm::quat EulerToRotation(const glm::vec3& degrees) {
  // In double and rounded once, which keeps y and z recoverable closer to the poles.
  const glm::dvec3 radians = glm::dvec3(degrees) / kDegPerRad;
  const glm::dquat qx = glm::angleAxis(radians.x, glm::dvec3(1.0, 0.0, 0.0));
  const glm::dquat qy = glm::angleAxis(radians.y, glm::dvec3(0.0, 1.0, 0.0));
  const glm::dquat qz = glm::angleAxis(radians.z, glm::dvec3(0.0, 0.0, 1.0));
  return glm::quat(qy * qx * qz);
}

glm::vec3 RotationToEuler(const glm::quat& rotation) {
  // In double for accuracy near the poles. With R = Ry Rx Rz: R12 = -sin x, (R02, R22) = cos x (sin y, cos y),
  // (R10, R11) = cos x (sin z, cos z); at a pole with z = 0, (-R20, R00) = (sin y, cos y).
  const glm::dquat q = glm::normalize(glm::dquat(rotation));
  const glm::dmat3 m = glm::mat3_cast(q);  // m[column][row]
  const double r02 = m[2][0], r12 = m[2][1], r22 = m[2][2];
  const double r10 = m[0][1], r11 = m[1][1], r00 = m[0][0], r20 = m[0][2];
  const double cosX = std::sqrt(r10 * r10 + r11 * r11);
  const double x = std::atan2(-r12, cosX);
  if (cosX < 1e-6) {
    const float pole = r12 < 0.0 ? 90.0f : 270.0f;
    return {pole, DegreesFromRadians(std::atan2(-r20, r00)), 0.0f};
  }
  return {DegreesFromRadians(x), DegreesFromRadians(std::atan2(r02, r22)), DegreesFromRadians(std::atan2(r10, r11))};
}

glm::quat LookRotation(const glm::vec3& forward, const glm::vec3& up) {
  const float length = glm::length(forward);
  if (!(length > 0.0f)) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
  const glm::vec3 f = forward / length;
  const glm::vec3 side = glm::cross(up, f);
  const float sideLength = glm::length(side);
  if (!(sideLength > 1e-6f * glm::length(up))) return FromToRotation(kForward, f);
  const glm::vec3 r = side / sideLength;
  const glm::vec3 u = glm::cross(f, r);
  return glm::normalize(glm::quat_cast(glm::mat3(r, u, f)));
}

glm::quat FromToRotation(const glm::vec3& from, const glm::vec3& to) {
  // In double so that 1 + cos stays accurate for nearly opposite vectors.
  const double fromLength = glm::length(glm::dvec3(from)), toLength = glm::length(glm::dvec3(to));
  if (!(fromLength > 0.0) || !(toLength > 0.0)) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
  const glm::dvec3 a = glm::dvec3(from) / fromLength, b = glm::dvec3(to) / toLength;
  const double w = 1.0 + glm::dot(a, b);
  if (w < 1e-12) {
    glm::dvec3 axis = glm::dvec3(0.0, 1.0, 0.0) - a * a.y;
    if (glm::length(axis) < 1e-3) axis = glm::dvec3(1.0, 0.0, 0.0) - a * a.x;
    axis = glm::normalize(axis);
    return glm::quat(0.0f, float(axis.x), float(axis.y), float(axis.z));
  }
  const glm::dvec3 c = glm::cross(a, b);
  return glm::quat(glm::normalize(glm::dquat(w, c.x, c.y, c.z)));
}

float DeltaAngle(float current, float target) {
  const float d = Repeat(target - current, 360.0f);
  return d > 180.0f ? d - 360.0f : d;
}

float Angle(const glm::vec3& a, const glm::vec3& b) {
  const float la = glm::length(a), lb = glm::length(b);
  if (!(la > 0.0f) || !(lb > 0.0f)) return 0.0f;
  // atan2 of |a x b| and a . b stays accurate for nearly parallel vectors, where acos of the dot does not.
  const glm::vec3 ua = a / la, ub = b / lb;
  return glm::degrees(std::atan2(glm::length(glm::cross(ua, ub)), glm::dot(ua, ub)));
}

float Repeat(float t, float length) {
  // fmod is exact; adding length to a tiny negative remainder may round up to length itself.
  float r = std::fmod(t, length);
  if (r < 0.0f) r += length;
  if (r >= length) r = 0.0f;
  return r + 0.0f;
}

float NormalizeAngle360(float degrees) { return Repeat(degrees, 360.0f); }

float MoveTowardsAngle(float current, float target, float maxDelta) {
  const float delta = DeltaAngle(current, target);
  if (std::abs(delta) <= maxDelta) return target;
  return current + std::copysign(maxDelta, delta);
}

float LerpAngle(float a, float b, float t) { return a + DeltaAngle(a, b) * Clamp01(t); }

float MoveTowards(float current, float target, float maxDelta) {
  if (std::abs(target - current) <= maxDelta) return target;
  return current + std::copysign(maxDelta, target - current);
}

glm::vec3 MoveTowards(const glm::vec3& current, const glm::vec3& target, float maxDistance) {
  const glm::vec3 offset = target - current;
  const float distance = glm::length(offset);
  if (distance <= maxDistance || distance == 0.0f) return target;
  return current + offset * (maxDistance / distance);
}

float InverseLerp(float a, float b, float v) { return a == b ? 0.0f : Clamp01((v - a) / (b - a)); }

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

}  // namespace engine
