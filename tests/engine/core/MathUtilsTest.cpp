/*
 * Checks the angle, rotation and stepping helpers against tables of hand-worked values and by
 * converting back and forth. Headings are degrees from +z towards +x with y up, and Euler angles
 * turn about z, then x, then y. Rotations are compared as turns and angles modulo 360, since one
 * orientation has several representations, while separate checks hold results to their exact
 * ranges and reject negative zero. Some helpers rely on functions tested here themselves, so a
 * fault in the angle difference can show up in many tests.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/MathUtils.h"

namespace engine {
namespace {

const glm::vec3 kX(1, 0, 0), kY(0, 1, 0), kZ(0, 0, 1);

// The tolerance is an absolute distance, not relative to the length of the vectors. A NaN
// component fails, because the comparison is then false.
testing::AssertionResult Near(const glm::vec3& actual, const glm::vec3& expected, float tolerance = 1e-5f) {
  if (glm::length(actual - expected) <= tolerance) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") vs ("
                                     << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

// Equal as rotations: q and -q are the same turn.
testing::AssertionResult SameRotation(const glm::quat& a, const glm::quat& b, float tolerance = 1e-5f) {
  const glm::vec4 va(a.x, a.y, a.z, a.w), vb(b.x, b.y, b.z, b.w);
  // The shorter of the two distances counts. For b = -a the difference has length 2 but the sum
  // has length 0, so the pair passes.
  const float difference = std::min(glm::length(va - vb), glm::length(va + vb));
  if (difference <= tolerance) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "quaternions differ by " << difference;
}

// Equal modulo 360.
testing::AssertionResult SameAngle(float actual, float expected, float tolerance = 1e-4f) {
  // Goes through the signed difference, so 359.99999 against 0 is off by about 0.00001 and not by
  // almost 360.
  const float difference = std::abs(DeltaAngle(expected, actual));
  if (difference <= tolerance) return testing::AssertionSuccess();
  return testing::AssertionFailure() << actual << " vs " << expected << " (off by " << difference << ")";
}

// Negative zero passes `angle >= 0`, so its sign bit has to be tested separately.
testing::AssertionResult InTurn(float angle) {
  if (angle >= 0.0f && angle < 360.0f && !std::signbit(angle)) return testing::AssertionSuccess();
  return testing::AssertionFailure() << angle << " is outside [0, 360) or negative zero";
}

// `heading` may be any number of degrees, `direction` is its unit vector, and `normalised` is the
// same heading in [0, 360).
struct HeadingCase {
  float heading;
  glm::vec3 direction;
  float normalised;
};

const HeadingCase kHeadings[] = {
    {0, kZ, 0},
    {90, kX, 90},
    {180, -kZ, 180},
    {270, -kX, 270},
    {-90, -kX, 270},
    {45, glm::vec3(std::sqrt(0.5f), 0, std::sqrt(0.5f)), 45},
    {359.9f, glm::vec3(std::sin(glm::radians(359.9f)), 0, std::cos(glm::radians(359.9f))), 359.9f},
    {450, kX, 90},
    {-540, -kZ, 180},
};

TEST(MathUtilsTest, HeadingRotationsAndDirections) {
  for (const HeadingCase& c : kHeadings) {
    SCOPED_TRACE(c.heading);
    EXPECT_TRUE(Near(HeadingToDirection(c.heading), c.direction));
    const glm::quat q = HeadingToRotation(c.heading);
    EXPECT_TRUE(Near(q * kZ, c.direction));
    // Up must stay up, which makes the rotation a pure turn about y.
    EXPECT_TRUE(Near(q * kY, kY));
    const float fromRotation = RotationToHeading(q);
    // Scaled by 3 because only the direction of the vector may matter, not its length.
    const float fromDirection = DirectionHeading(c.direction * 3.0f);
    EXPECT_TRUE(InTurn(fromRotation));
    EXPECT_TRUE(InTurn(fromDirection));
    EXPECT_TRUE(SameAngle(fromRotation, c.normalised));
    EXPECT_TRUE(SameAngle(fromDirection, c.normalised));
    EXPECT_TRUE(SameRotation(EulerToRotation({0, c.heading, 0}), q));
  }
}

TEST(MathUtilsTest, HeadingIgnoresPitchAndRoll) {
  for (float heading : {0.0f, 30.0f, 135.0f, 200.0f, 359.0f}) {
    // Pitch stays short of 90 either way, since a vertical forward vector has no heading. At 89
    // its horizontal part is only about 0.017 long, which magnifies rounding errors and explains
    // the wider tolerance below.
    for (float pitch : {-80.0f, -10.0f, 0.0f, 45.0f, 89.0f}) {
      for (float roll : {0.0f, 90.0f, -170.0f}) {
        EXPECT_TRUE(SameAngle(RotationToHeading(EulerToRotation({pitch, heading, roll})), heading, 1e-3f))
            << pitch << " " << heading << " " << roll;
      }
    }
  }
}

TEST(MathUtilsTest, DirectionHeadingOfVerticalOrZeroIsZero) {
  for (const glm::vec3& direction :
       {glm::vec3(0), kY, -5.0f * kY, glm::vec3(-0.0f, 2, -0.0f), glm::vec3(-0.0f, 0, 1)}) {
    const float heading = DirectionHeading(direction);
    EXPECT_EQ(heading, 0.0f);
    EXPECT_FALSE(std::signbit(heading));
  }
}

struct EulerCase {
  glm::vec3 euler;
  glm::vec3 in;
  glm::vec3 out;
};

// The combined cases tell the application order apart: any other order maps `in` elsewhere.
const EulerCase kEulerHands[] = {
    {{0, 90, 0}, kZ, kX},  {{0, 90, 0}, kX, -kZ},  {{90, 0, 0}, kZ, -kY},
    {{90, 0, 0}, kY, kZ},  {{0, 0, 90}, kX, kY},   {{0, 0, 90}, kY, -kX},
    {{-90, 0, 0}, kZ, kY}, {{0, 180, 0}, kX, -kX}, {{90, 90, 0}, kY, kX},
    {{0, 90, 90}, kX, kY}, {{90, 0, 90}, kX, kZ},  {{30, 0, 0}, kY, glm::vec3(0, 0.8660254f, 0.5f)},
};

// The order shows in (90, 90, 0) applied to y: the x turn takes y to z, then the y turn takes z to
// x. With the y turn first, y would stay put and end at z.
TEST(MathUtilsTest, EulerHandValues) {
  for (const EulerCase& c : kEulerHands) {
    EXPECT_TRUE(Near(EulerToRotation(c.euler) * c.in, c.out)) << c.euler.x << " " << c.euler.y << " " << c.euler.z;
  }
}

TEST(MathUtilsTest, RotationToEulerHandValues) {
  const glm::vec3 identity = RotationToEuler(glm::quat(1, 0, 0, 0));
  for (int i = 0; i < 3; ++i) {
    // Exact equality is not enough here, because negative zero equals zero; hence the sign test
    // after it.
    EXPECT_EQ(identity[i], 0.0f);
    EXPECT_FALSE(std::signbit(identity[i]));
  }
  EXPECT_TRUE(Near(RotationToEuler(HeadingToRotation(90)), {0, 90, 0}, 1e-4f));
  // Results lie in [0, 360), so -90 comes back as 270 and, below, -30 as 330.
  EXPECT_TRUE(Near(RotationToEuler(HeadingToRotation(-90)), {0, 270, 0}, 1e-4f));
  EXPECT_TRUE(Near(RotationToEuler(glm::angleAxis(glm::radians(-30.0f), kX)), {330, 0, 0}, 1e-3f));
  EXPECT_TRUE(Near(RotationToEuler(glm::angleAxis(glm::radians(45.0f), kZ)), {0, 0, 45}, 1e-4f));
  // The same turn as (180, 0, 0) with x in [-90, 90].
  EXPECT_TRUE(Near(RotationToEuler(EulerToRotation({180, 0, 0})), {0, 180, 180}, 1e-4f));
}

TEST(MathUtilsTest, EulerRoundTripsOverAwkwardAngles) {
  // Sixteen values per axis give 4096 combinations, with poles, near-poles, full turns and
  // negative angles among them.
  const float angles[] = {0,       90,  180, 270,  359.9f,  0.001f, 89.9f, 88.9f,
                          -0.001f, -45, -90, -180, -359.9f, 123.4f, 720,   -89.9f};
  for (float x : angles) {
    for (float y : angles) {
      for (float z : angles) {
        SCOPED_TRACE(testing::Message() << x << " " << y << " " << z);
        const glm::quat q = EulerToRotation({x, y, z});
        const glm::vec3 e = RotationToEuler(q);
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(InTurn(e[i]));
        // Compares the rotations, not the angles, because different triples can describe the same
        // turn.
        EXPECT_TRUE(SameRotation(EulerToRotation(e), q));
        // Brings x into (-180, 180], so 359.9 counts as about -0.1 and 270 as the pole at -90.
        const float pitch = DeltaAngle(0, x);
        // Only strictly between the poles do the original angles come back. At a pole y and z
        // merge into one turn, and beyond it, as with 123.4, a different triple is returned.
        if (pitch > -90 && pitch < 90) {
          // A float quaternion holds y and z only to about 1e-7 / cos(x) radians.
          const float tolerance = std::abs(pitch) < 89 ? 1e-3f : 5e-3f;
          // At x = 89.9 the cosine is about 0.00175, so y and z can be off by roughly 0.003
          // degrees, which the wider tolerance admits. It also means that 89.9 must not be treated
          // as a pole.
          EXPECT_TRUE(SameAngle(e.x, x, 1e-3f));
          EXPECT_TRUE(SameAngle(e.y, y, tolerance));
          EXPECT_TRUE(SameAngle(e.z, z, tolerance));
        }
      }
    }
  }
}

TEST(MathUtilsTest, EulerAtThePolesPutsTheYawIntoY) {
  // (90, y, z) is the turn (90, y - z, 0); (-90, y, z) is (270, y + z, 0).
  const float yaws[] = {0, 30, 90, 180, 300, -45};
  for (float y : yaws) {
    for (float z : yaws) {
      SCOPED_TRACE(testing::Message() << y << " " << z);
      for (float x : {90.0f, -90.0f, 270.0f, 450.0f}) {
        const glm::quat q = EulerToRotation({x, y, z});
        const glm::vec3 e = RotationToEuler(q);
        // Positive pitch turns +z towards -y. Both 90 and 450 count as looking down, while -90 and
        // 270 look up.
        const bool down = DeltaAngle(0, x) > 0;
        // Exact, not merely near: at a pole x is set to the pole itself and z to zero. For (90,
        // 30, 90) the yaw is 30 - 90 = -60, returned as 300.
        EXPECT_EQ(e.x, down ? 90.0f : 270.0f);
        EXPECT_TRUE(SameAngle(e.y, down ? y - z : y + z, 1e-3f));
        EXPECT_EQ(e.z, 0.0f);
        EXPECT_FALSE(std::signbit(e.z));
        EXPECT_TRUE(InTurn(e.y));
        EXPECT_TRUE(SameRotation(EulerToRotation(e), q));
      }
    }
  }
}

// `expectedUp` is where the rotation takes +y: normally `up` with its part along `forward`
// removed, then scaled to unit length.
struct LookCase {
  glm::vec3 forward;
  glm::vec3 up;
  glm::vec3 expectedUp;
};

// For forward (1, 1, 0) and up y, the part of y along forward is (0.5, 0.5, 0). Removing it leaves
// (-0.5, 0.5, 0), the direction expected in that row. Neither input needs unit length.
const LookCase kLooks[] = {
    {kZ, kY, kY},
    {kX, kY, kY},
    {-kZ, kY, kY},
    {{0, 0, 5}, kY, kY},
    {{1, 1, 0}, kY, glm::normalize(glm::vec3(-1, 1, 0))},
    {{0, -1, 1}, kY, glm::normalize(glm::vec3(0, 1, 1))},
    {kZ, kX, kX},
    {kZ, {0, 2, 2}, kY},
    {kX, {0, -1, 0}, -kY},
    // Parallel to up (or no up): a pure pitch from +z.
    {kY, kY, -kZ},
    {{0, -3, 0}, kY, kZ},
    {kY, {0, -2, 0}, -kZ},
    {kX, kX, kY},
    {kX, glm::vec3(0), kY},
};

TEST(MathUtilsTest, LookRotation) {
  for (const LookCase& c : kLooks) {
    SCOPED_TRACE(testing::Message() << c.forward.x << " " << c.forward.y << " " << c.forward.z << " up " << c.up.x
                                    << " " << c.up.y << " " << c.up.z);
    const glm::quat q = LookRotation(c.forward, c.up);
    EXPECT_NEAR(glm::length(q), 1.0f, 1e-6f);
    EXPECT_TRUE(Near(q * kZ, glm::normalize(c.forward)));
    EXPECT_TRUE(Near(q * kY, c.expectedUp));
  }
  // A zero forward vector gives no direction to look in, and the result is the identity.
  EXPECT_TRUE(SameRotation(LookRotation(glm::vec3(0)), glm::quat(1, 0, 0, 0)));
  EXPECT_TRUE(SameRotation(LookRotation(kZ), glm::quat(1, 0, 0, 0)));
  for (const HeadingCase& c : kHeadings) {
    EXPECT_TRUE(SameRotation(LookRotation(c.direction), HeadingToRotation(c.heading))) << c.heading;
    EXPECT_TRUE(SameAngle(RotationToHeading(LookRotation(c.direction)), c.normalised)) << c.heading;
  }
}

struct FromToCase {
  glm::vec3 from;
  glm::vec3 to;
};

// The near-opposite pair (0, 0, 3) and (0, 0.001, -1) and the nearly equal pair test both ends of
// the range, where the rotation axis is poorly defined. Lengths differ on purpose, as only
// directions count.
const FromToCase kFromTo[] = {
    {kX, kY},
    {kZ, kX},
    {kX, kX},
    {{1, 2, 3}, {-2, 0.5f, 4}},
    {{0, 0, 3}, {0, 1e-3f, -1}},
    {{1, 1, 1}, {1, 1, 1.001f}},
    // Opposite vectors.
    {kZ, -kZ},
    {kX, -kX},
    {kY, -kY},
    {{1, 1, 0}, {-2, -2, 0}},
    {{0.3f, -0.2f, 0.9f}, {-0.3f, 0.2f, -0.9f}},
};

TEST(MathUtilsTest, FromToRotationIsTheShortestTurn) {
  for (const FromToCase& c : kFromTo) {
    SCOPED_TRACE(testing::Message() << c.from.x << " " << c.from.y << " " << c.from.z << " to " << c.to.x << " "
                                    << c.to.y << " " << c.to.z);
    const glm::quat q = FromToRotation(c.from, c.to);
    EXPECT_NEAR(glm::length(q), 1.0f, 1e-6f);
    EXPECT_TRUE(Near(q * glm::normalize(c.from), glm::normalize(c.to), 2e-5f));
    // The vector part has length sin(turn / 2) and w is cos(turn / 2). Taking |w| measures the
    // shorter way round, and atan2 stays accurate near 0 and 180 degrees, where acos or asin would
    // not.
    const float turn = glm::degrees(2.0f * std::atan2(glm::length(glm::vec3(q.x, q.y, q.z)), std::abs(q.w)));
    EXPECT_NEAR(turn, Angle(c.from, c.to), 1e-3f);
  }
}

TEST(MathUtilsTest, FromToRotationOfOppositesTurnsAboutUpWhenItCan) {
  for (const glm::vec3& from : {kZ, kX, glm::vec3(1, 0, -1), glm::vec3(1, 1, 0)}) {
    const glm::quat q = FromToRotation(from, -from);
    const glm::vec3 axis(q.x, q.y, q.z);
    // A half turn has w = cos(90) = 0, so x, y and z are the unit axis itself, which must be at
    // right angles to `from`.
    EXPECT_NEAR(q.w, 0.0f, 1e-6f);
    EXPECT_NEAR(glm::dot(axis, from), 0.0f, 1e-6f);
    // For horizontal vectors the axis can be y itself. For (1, 1, 0) the closest perpendicular
    // axis to y is (-1, 1, 0) / sqrt(2), whose y part is 0.7071, just above the limit.
    EXPECT_GT(glm::dot(axis, kY), 0.7f);
  }
  EXPECT_TRUE(Near(FromToRotation(kZ, -kZ) * kY, kY));
  // y cannot be the axis for turning y over, so the turn goes about x, which therefore stays where
  // it is.
  EXPECT_TRUE(Near(FromToRotation(kY, -kY) * kX, kX));
}

TEST(MathUtilsTest, FromToRotationOfZeroIsIdentity) {
  const glm::quat identity(1, 0, 0, 0);
  EXPECT_TRUE(SameRotation(FromToRotation(glm::vec3(0), kX), identity));
  EXPECT_TRUE(SameRotation(FromToRotation(kX, glm::vec3(0)), identity));
  EXPECT_TRUE(SameRotation(FromToRotation(glm::vec3(0), glm::vec3(0)), identity));
}

// The repeat test uses this struct too, with `target` holding the length of the range instead of
// an angle.
struct AngleCase {
  float current, target, expected;
};

TEST(MathUtilsTest, DeltaAngle) {
  // Half turns come out as +180 whichever way they are asked for: 0 to -180 gives 180, and so does
  // 0 to 540. One degree more, 0 to 181, goes the other way as -179.
  const AngleCase cases[] = {
      {0, 180, 180}, {180, 0, 180},  {0, -180, 180},    {-90, 90, 180},     {0, 540, 180},         {0, 90, 90},
      {90, 0, -90},  {10, 350, -20}, {350, 10, 20},     {0, 181, -179},     {0, 179, 179},         {720, 1, 1},
      {0, 0, 0},     {-720, 360, 0}, {359.5f, 0.5f, 1}, {0.5f, 359.5f, -1}, {1e6f, 1e6f + 90, 90},
  };
  for (const AngleCase& c : cases) {
    const float d = DeltaAngle(c.current, c.target);
    EXPECT_NEAR(d, c.expected, 1e-3f) << c.current << " -> " << c.target;
    EXPECT_GT(d, -180.0f);
    EXPECT_LE(d, 180.0f);
  }
}

TEST(MathUtilsTest, AngleBetweenVectors) {
  struct Case {
    glm::vec3 a, b;
    float expected;
  };
  // The row with 1e-4 rules out taking acos of a float dot product: the cosine rounds to 1 and the
  // angle would come out as 0, not 0.0057 degrees. Zero vectors give 0 instead of NaN.
  const Case cases[] = {
      {kX, kY, 90},
      {kX, kX, 0},
      {kX, -kX, 180},
      {{1, 1, 0}, kX, 45},
      {{3, 0, 0}, {0, 0, -2}, 90},
      {glm::vec3(0), kX, 0},
      {kX, glm::vec3(0), 0},
      {kX, {1, 1e-4f, 0}, 0.0057295779f},
      {{1, 2, 3}, {-1, -2, -3}, 180},
  };
  for (const Case& c : cases) EXPECT_NEAR(Angle(c.a, c.b), c.expected, 1e-5f) << c.expected;
}

TEST(MathUtilsTest, RepeatAndNormalizeAngle) {
  // In float, -1e-7 + 360 rounds to 360, which lies outside the range, so the expected result is
  // 0. For -5.5 and length 2, three lengths are added: -5.5 + 6 = 0.5.
  const AngleCase repeats[] = {
      {370, 360, 10},  {-10, 360, 350},  {360, 360, 0}, {-360, 360, 0},   {720, 360, 0},         {-0.0f, 360, 0},
      {5.5f, 2, 1.5f}, {-5.5f, 2, 0.5f}, {0, 1, 0},     {-1e-7f, 360, 0}, {359.9f, 360, 359.9f}, {-1e-3f, 1, 0.999f},
  };
  for (const AngleCase& c : repeats) {
    const float r = Repeat(c.current, c.target);
    EXPECT_NEAR(r, c.expected, 1e-4f) << c.current << " mod " << c.target;
    EXPECT_GE(r, 0.0f);
    EXPECT_LT(r, c.target);
    EXPECT_FALSE(std::signbit(r));
    if (c.target == 360) {
      // Must match exactly, not within a tolerance.
      EXPECT_EQ(NormalizeAngle360(c.current), r);
    }
  }
}

TEST(MathUtilsTest, AngleSteps) {
  // Columns are current, target, largest step and result. Results are not wrapped: from 0 towards
  // 270 the short way is backwards, giving -10. Once the target is within reach it is returned as
  // given, so 350 to 10 ends at 10, not 370.
  const float towards[][4] = {{0, 90, 10, 10},  {0, 270, 10, -10}, {350, 10, 5, 355}, {350, 10, 30, 10},
                              {0, 180, 10, 10}, {10, 10, 0, 10},   {0, -90, 90, -90}};
  for (const auto& c : towards) EXPECT_NEAR(MoveTowardsAngle(c[0], c[1], c[2]), c[3], 1e-4f) << c[0] << " " << c[1];
  // The third column is the fraction, limited to 0 to 1. Halfway from 350 to 10 is 350 + 20 / 2 =
  // 360, and going fully from 0 to 270 gives -90, the same angle by the short way.
  const float lerps[][4] = {
      {350, 10, 0.5f, 360}, {0, 90, 2, 90}, {0, 90, -1, 0}, {10, 350, 0.25f, 5}, {0, 270, 1, -90}};
  for (const auto& c : lerps) EXPECT_NEAR(LerpAngle(c[0], c[1], c[2]), c[3], 1e-4f) << c[0] << " " << c[1];
}

TEST(MathUtilsTest, ScalarSteps) {
  const float towards[][4] = {{0, 10, 3, 3}, {0, 10, 20, 10}, {0, -10, 3, -3}, {5, 5, 1, 5}, {-2, 2, 4, 2}};
  for (const auto& c : towards) EXPECT_EQ(MoveTowards(c[0], c[1], c[2]), c[3]) << c[0] << " " << c[1];
  // The distance is 5, so a step of 2 covers two fifths of it: (1.2, 1.6, 0).
  EXPECT_TRUE(Near(MoveTowards(glm::vec3(0), glm::vec3(3, 4, 0), 2), {1.2f, 1.6f, 0}));
  EXPECT_EQ(MoveTowards(glm::vec3(0), glm::vec3(3, 4, 0), 10), glm::vec3(3, 4, 0));
  // Start and target coincide, so there is no direction to scale; the result must be the target
  // and not NaN.
  EXPECT_EQ(MoveTowards(glm::vec3(1, 2, 3), glm::vec3(1, 2, 3), 0), glm::vec3(1, 2, 3));
  // Columns are start, end, value and fraction. A reversed range works, (2.5 - 10) / (0 - 10) =
  // 0.75, values outside are clamped, and an empty range gives 0 instead of dividing by zero.
  const float inverse[][4] = {{0, 10, 5, 0.5f}, {0, 10, -5, 0}, {0, 10, 15, 1}, {10, 0, 2.5f, 0.75f}, {3, 3, 3, 0}};
  for (const auto& c : inverse)
    EXPECT_FLOAT_EQ(InverseLerp(c[0], c[1], c[2]), c[3]) << c[0] << " " << c[1] << " " << c[2];
  const float clamps[][2] = {{-1, 0}, {0.3f, 0.3f}, {2, 1}, {0, 0}, {1, 1}};
  for (const auto& c : clamps) EXPECT_EQ(Clamp01(c[0]), c[1]);
}

}  // namespace
}  // namespace engine
