/*
 * Plays a tween component for a set number of engine frames and compares the object's local pose
 * with the pose expected at that moment. Further tests check that a disabled component keeps its
 * phase, and that the type's value check reports a zero period and a zero axis. Frames of 1/64 s
 * add up exactly in binary, so phases can be compared without drift.
 */
#include <gtest/gtest.h>

#include "engine/anim/TweenComponent.h"
#include "engine/core/Engine.h"
#include "engine/data/FieldProblems.h"
#include "engine/data/TypeInfo.h"

namespace engine {
namespace {

constexpr double kFrame = 1.0 / 64.0;

// One row of the table: a motion, how long it plays and the full pose expected then. For example,
// 64 * 3 + 32 frames are 3.5 periods, so a spin stands at 180 degrees.
struct Case {
  const char* name;
  TweenComponent::Motion motion;
  Ease ease;
  int frames;  // played, of a 1 s period
  glm::vec3 position;
  float angleY;  // degrees about the object's own +y
  glm::vec3 scale;
};

// The object rests at (1, 2, 3) with scale 2; each cycle is 1 s.
const Case kCases[] = {
    {"spin a quarter", TweenComponent::Motion::Spin, Ease::Linear, 16, {1, 2, 3}, 90, {2, 2, 2}},
    {"spin wraps per period", TweenComponent::Motion::Spin, Ease::Linear, 64 * 3 + 32, {1, 2, 3}, 180, {2, 2, 2}},
    {"bob top", TweenComponent::Motion::Bob, Ease::InOutQuad, 32, {1, 2.5f, 3}, 0, {2, 2, 2}},
    {"bob half way up", TweenComponent::Motion::Bob, Ease::InOutQuad, 16, {1, 2.25f, 3}, 0, {2, 2, 2}},
    {"bob back down", TweenComponent::Motion::Bob, Ease::InOutQuad, 64 * 5, {1, 2, 3}, 0, {2, 2, 2}},
    {"pulse peak", TweenComponent::Motion::Pulse, Ease::Linear, 32, {1, 2, 3}, 0, {2.2f, 2.2f, 2.2f}},
};

TEST(TweenComponentTest, EachMotionIsAnEasedOffsetFromTheRestPose) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Engine engine;
    SceneObject& object = engine.CreateObject("can");
    object.GetTransform().SetLocalPose({1, 2, 3}, glm::quat(1, 0, 0, 0), {2, 2, 2});
    auto& tween = object.AddComponent<TweenComponent>();
    tween.motion = c.motion;
    tween.ease = c.ease;
    tween.height = 0.5f;
    for (int i = 0; i < c.frames; ++i) engine.RunFrame(kFrame);
    const Transform& transform = object.GetTransform();
    EXPECT_NEAR(glm::distance(transform.LocalPosition(), c.position), 0.0f, 1e-5f);
    const glm::quat expected = glm::angleAxis(glm::radians(c.angleY), glm::vec3(0, 1, 0));
    // A quaternion and its negative are the same rotation, so the sign of the dot product is
    // dropped.
    EXPECT_NEAR(glm::abs(glm::dot(transform.LocalRotation(), expected)), 1.0f, 1e-5f);
    EXPECT_NEAR(glm::distance(transform.LocalScale(), c.scale), 0.0f, 1e-5f);
  }
}

TEST(TweenComponentTest, SwitchedOffItHoldsStillAndGoesOnFromThere) {
  Engine engine;
  SceneObject& object = engine.CreateObject("can");
  auto& tween = object.AddComponent<TweenComponent>();
  tween.ease = Ease::Linear;
  for (int i = 0; i < 16; ++i) engine.RunFrame(kFrame);
  tween.SetEnabled(false);
  for (int i = 0; i < 100; ++i) engine.RunFrame(kFrame);
  // 16 of 64 frames are a quarter of the period; the 100 frames spent disabled add nothing.
  EXPECT_DOUBLE_EQ(tween.Phase(), 0.25);
  tween.SetEnabled(true);
  for (int i = 0; i < 16; ++i) engine.RunFrame(kFrame);
  EXPECT_NEAR(object.GetTransform().Forward().z, -1.0f, 1e-5f) << "half a turn after half a period of play";
}

TEST(TweenComponentTest, DesignerDataKeepsAPositivePeriodAndARealAxis) {
  TweenComponent tween;
  tween.period = 0;
  tween.axis = glm::vec3(0);
  FieldProblems problems;
  // The check runs on a bare component that belongs to no object or engine, and lists the problems
  // in the order period, axis.
  TweenComponent::StaticType().CheckValues(tween, problems);
  ASSERT_EQ(problems.List().size(), 2u);
  EXPECT_EQ(problems.List()[0].field, "period");
  EXPECT_EQ(problems.List()[1].field, "axis");
}

}  // namespace
}  // namespace engine
