#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

// The world's conventions: y is up; heading 0 faces +z and 90 faces +x, i.e. heading h is the rotation about +y
// that takes +z to (sin h, 0, cos h). Euler angles are (x, y, z) in degrees, applied z, then x, then y
// (q = qy * qx * qz). Every angle here is in degrees.

glm::quat HeadingToRotation(float headingDeg);
// Heading of the rotated +z projected on the horizontal plane, in [0, 360); 0 when it points straight up or down.
float RotationToHeading(const glm::quat& rotation);
glm::vec3 HeadingToDirection(float headingDeg);
// atan2(x, z) in [0, 360); 0 when the horizontal part is zero.
float DirectionHeading(const glm::vec3& direction);

glm::quat EulerToRotation(const glm::vec3& degrees);
// Each angle in [0, 360), with x taken in [-90, 90] before wrapping. At the poles (x = +-90) all of the yaw goes
// into y and z is 0.
glm::vec3 RotationToEuler(const glm::quat& rotation);

// The rotation whose +z is forward and whose +y is as close to up as possible. Zero forward gives identity.
// When forward is parallel to up (or up is zero) it is FromToRotation(+z, forward): for a vertical forward that is
// a pure pitch, so the top turns towards -z when looking up and towards +z when looking down.
glm::quat LookRotation(const glm::vec3& forward, const glm::vec3& up = glm::vec3(0.0f, 1.0f, 0.0f));
// Shortest rotation taking the direction of from to that of to; either zero gives identity. Opposite vectors give
// a 180 degree turn about world up made perpendicular to from (about +x when from is vertical), so reversing a
// horizontal direction is a turn about +y.
glm::quat FromToRotation(const glm::vec3& from, const glm::vec3& to);

// target - current wrapped into (-180, 180]: DeltaAngle(0, 180) and DeltaAngle(180, 0) are both 180.
float DeltaAngle(float current, float target);
// Unsigned angle between a and b in [0, 180]; 0 if either is zero.
float Angle(const glm::vec3& a, const glm::vec3& b);

// t wrapped into [0, length) for length > 0; -0 comes back as 0.
float Repeat(float t, float length);
float NormalizeAngle360(float degrees);
// Steps current towards target along the shorter way round by at most maxDelta; returns target once within reach.
float MoveTowardsAngle(float current, float target, float maxDelta);
// Interpolates along the shorter way round; t is clamped to [0, 1].
float LerpAngle(float a, float b, float t);
float MoveTowards(float current, float target, float maxDelta);
glm::vec3 MoveTowards(const glm::vec3& current, const glm::vec3& target, float maxDistance);
// Where v lies between a and b, clamped to [0, 1]; 0 when a == b.
float InverseLerp(float a, float b, float v);
float Clamp01(float v);

}  // namespace engine
