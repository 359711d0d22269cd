/*
 * Checks each easing curve at its ends, just inside them and at the middle against a table, then
 * checks the symmetry that ties the In, Out and InOut forms together. The table pins single
 * points, while the symmetry test samples the stretch between them. A last test looks curves up by
 * name through ReflectEnum, which also labels the failures.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/anim/Easing.h"
#include "engine/data/EnumInfo.h"

namespace engine {
namespace {

struct Curve {
  Ease ease;
  float middle;  // value at t = 0.5
};

// Values at the middle worked out by hand from each curve's definition.
const Curve kCurves[] = {
    {Ease::Linear, 0.5f},       {Ease::InSine, 0.2928932f},    {Ease::OutSine, 0.7071068f},
    {Ease::InOutSine, 0.5f},    {Ease::InQuad, 0.25f},         {Ease::OutQuad, 0.75f},
    {Ease::InOutQuad, 0.5f},    {Ease::InCubic, 0.125f},       {Ease::OutCubic, 0.875f},
    {Ease::InOutCubic, 0.5f},   {Ease::InQuart, 0.0625f},      {Ease::OutQuart, 0.9375f},
    {Ease::InOutQuart, 0.5f},   {Ease::InQuint, 0.03125f},     {Ease::OutQuint, 0.96875f},
    {Ease::InOutQuint, 0.5f},   {Ease::InExpo, 0.03125f},      {Ease::OutExpo, 0.96875f},
    {Ease::InOutExpo, 0.5f},    {Ease::InCirc, 0.1339746f},    {Ease::OutCirc, 0.8660254f},
    {Ease::InOutCirc, 0.5f},    {Ease::InBack, -0.0876975f},   {Ease::OutBack, 1.0876975f},
    {Ease::InOutBack, 0.5f},    {Ease::InElastic, -0.015625f}, {Ease::OutElastic, 1.015625f},
    {Ease::InOutElastic, 0.5f}, {Ease::InBounce, 0.234375f},   {Ease::OutBounce, 0.765625f},
    {Ease::InOutBounce, 0.5f},
};

// The null pointer only selects the ReflectEnum overload by its type. The result of FindValue is
// dereferenced, so the value must be a registered one.
std::string NameOf(Ease ease) {
  Ease* tag = nullptr;
  return ReflectEnum(tag).FindValue(static_cast<int>(ease))->first;
}

TEST(EasingTest, EveryCurveIsExactAtItsEndsContinuousIntoThemAndRightInTheMiddle) {
  // Relies on InOutBounce being the last enumerator and on values counting up from 0: 30 + 1 = 31
  // rows.
  EXPECT_EQ(sizeof(kCurves) / sizeof(kCurves[0]), static_cast<std::size_t>(Ease::InOutBounce) + 1)
      << "every curve has a row";
  for (const Curve& curve : kCurves) {
    SCOPED_TRACE(NameOf(curve.ease));
    EXPECT_EQ(Easing::Evaluate(curve.ease, 0.0f), 0.0f);
    EXPECT_EQ(Easing::Evaluate(curve.ease, 1.0f), 1.0f);
    EXPECT_EQ(Easing::Evaluate(curve.ease, -3.0f), 0.0f) << "held before the start";
    EXPECT_EQ(Easing::Evaluate(curve.ease, 7.0f), 1.0f) << "held after the end";
    // NaN compares false with everything, so a clamp built from < and > alone would let it
    // through; it has to give the start value.
    EXPECT_EQ(Easing::Evaluate(curve.ease, NAN), 0.0f);
    // The formula itself reaches its ends: forcing them must not hide a jump.
    EXPECT_NEAR(Easing::Evaluate(curve.ease, 1e-5f), 0.0f, 0.01f);
    EXPECT_NEAR(Easing::Evaluate(curve.ease, 1.0f - 1e-5f), 1.0f, 0.01f);
    // Back and Elastic leave the range 0 to 1 on the way, such as -0.0876975 for InBack, so
    // results must not be clamped.
    EXPECT_NEAR(Easing::Evaluate(curve.ease, 0.5f), curve.middle, 1e-6f);
  }
}

// Out is In mirrored, and InOut is symmetric about its middle, for every family.
TEST(EasingTest, OutMirrorsInAndInOutIsSymmetric) {
  for (int family = 0; family < 10; ++family) {
    // Needs the enum laid out as Linear followed by In, Out, InOut triples: family 0 gives 1, 2, 3
    // and family 9 gives 28, 29, 30.
    const Ease in = static_cast<Ease>(1 + 3 * family), out = static_cast<Ease>(2 + 3 * family),
               inOut = static_cast<Ease>(3 + 3 * family);
    SCOPED_TRACE(NameOf(in));
    // Samples 0.05, 0.15 and so on up to 0.95. For Quad at 0.05, Out is 1 - 0.95 * 0.95 = 0.0975.
    for (float t = 0.05f; t < 1.0f; t += 0.1f) {
      EXPECT_NEAR(Easing::Evaluate(out, t), 1.0f - Easing::Evaluate(in, 1.0f - t), 1e-5f) << "t " << t;
      EXPECT_NEAR(Easing::Evaluate(inOut, t), 1.0f - Easing::Evaluate(inOut, 1.0f - t), 1e-5f) << "t " << t;
    }
  }
}

TEST(EasingTest, DesignerDataNamesTheCurves) {
  Ease* tag = nullptr;
  const EnumInfo& info = ReflectEnum(tag);
  // Stops the test on a missing name, since the next line dereferences the result.
  ASSERT_NE(info.FindName("InOutQuad"), nullptr);
  EXPECT_EQ(info.FindName("InOutQuad")->second, static_cast<int>(Ease::InOutQuad));
  EXPECT_EQ(info.FindName("OutBounce")->second, static_cast<int>(Ease::OutBounce));
  // Part of a name does not match; a curve must be named in full.
  EXPECT_EQ(info.FindName("Quad"), nullptr);
}

}  // namespace
}  // namespace engine
