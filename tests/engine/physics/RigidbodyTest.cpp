/*
 * Drives rigid bodies through whole engine frames and compares where they end up with hand-worked
 * motion. Most tests advance by frames exactly one physics step long, so a count of steps is also
 * a time: 50 steps are one second. A pose can be read from the body, from its transform or
 * interpolated for drawing, and several tests check that these agree, or differ, as intended.
 * Others cover settings changed while bodies are already in the world, and refused changes, which
 * must leave a body as it was.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/MathUtils.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"

namespace engine {
namespace {

constexpr double kStep = 0.02;  // s, the engine's default physics step

class RigidbodyTest : public ::testing::Test {
 protected:
  // Adds the collider before the Rigidbody, so the body finds its shape when it is created.
  // Gravity is on unless the test turns it off.
  Rigidbody& Ball(const glm::vec3& position, float radius = 0.5f) {
    SceneObject& object = engine.CreateObject("ball");
    object.GetTransform().SetPosition(position);
    object.AddComponent<SphereCollider>().SetRadius(radius);
    return object.AddComponent<Rigidbody>();
  }
  // `top` is the height of the surface: the box is 1 thick, so its centre goes half a unit lower.
  BoxCollider& Ground(float top = 0.0f) {
    SceneObject& object = engine.CreateObject("ground");
    object.GetTransform().SetPosition({0, top - 0.5f, 0});
    auto& box = object.AddComponent<BoxCollider>();
    box.SetSize({100, 1, 100});
    return box;
  }
  void Steps(int n) {
    // The frame time equals the step, so each frame runs one physics step.
    for (int i = 0; i < n; ++i) engine.RunFrame(kStep);
  }

  Engine engine;
  PhysicsWorld& world = engine.GetSystem<PhysicsWorld>();
};

TEST_F(RigidbodyTest, FallsWhereTheStepwiseFreeFallSays) {
  Rigidbody& body = Ball({0, 100, 0});
  const int n = 50;
  // With n = 50 the drop is 9.81 × 0.0004 × 1275 ≈ 5.003, so y ≈ 94.997. The continuous formula
  // gives 95.095; the difference of about 0.098 is inside the 0.196 allowed by the last check.
  Steps(n);
  // Velocity first, then position, per step: y = y0 + g dt² n(n+1)/2; within a step's error of ½ g t².
  const double expected = 100.0 - 9.81 * kStep * kStep * n * (n + 1) / 2.0;
  EXPECT_NEAR(body.GetTransform().Position().y, expected, 1e-3);
  EXPECT_NEAR(body.Position().y, expected, 1e-3);
  EXPECT_NEAR(body.Velocity().y, -9.81 * kStep * n, 1e-3);
  EXPECT_NEAR(body.GetTransform().Position().y, 100.0 - 0.5 * 9.81 * 1.0, 9.81 * kStep);
}

TEST_F(RigidbodyTest, GravityOffHoldsItsHeightAndBackOnFallsAgain) {
  Rigidbody& body = Ball({0, 10, 0});
  body.SetUseGravity(false);
  Steps(50);
  EXPECT_FLOAT_EQ(body.Position().y, 10.0f);
  EXPECT_FLOAT_EQ(body.Velocity().y, 0.0f);
  body.SetUseGravity(true);
  // One step is enough to see the change: the body drops by 9.81 × 0.02² ≈ 0.004.
  Steps(1);
  EXPECT_LT(body.Position().y, 10.0f);
}

TEST_F(RigidbodyTest, GravityFlagSurvivesANewWorldGravity) {
  Rigidbody& body = Ball({0, 10, 0});
  body.SetUseGravity(false);
  PhysicsSettings settings;
  settings.gravity = {0, -20, 0};
  // The new gravity must not reach a body that has its own gravity switched off. The second ball
  // shows that the setting did take effect: -20 × 0.02 = -0.4 after one step.
  world.SetSettings(settings);
  Steps(10);
  EXPECT_FLOAT_EQ(body.Position().y, 10.0f);
  Rigidbody& other = Ball({5, 10, 0});
  Steps(1);
  EXPECT_NEAR(other.Velocity().y, -20 * kStep, 1e-4);
}

TEST_F(RigidbodyTest, RestsOnStaticGround) {
  Ground();
  Rigidbody& body = Ball({0, 2, 0});
  Steps(150);
  // The centre rests one radius above the ground; the tolerance leaves room for the solver's
  // contact depth.
  EXPECT_NEAR(body.Position().y, 0.5f, 0.02f);
}

TEST_F(RigidbodyTest, ABodyAtRestForLongStillAnswersANewVelocity) {
  Ground();
  Rigidbody& body = Ball({0, 0.5f, 0});
  body.SetConstraints(RigidbodyConstraints::FreezeRotation);
  Steps(300);  // six seconds at rest: long past Bullet's time to sleep
  // Setting a velocity has to wake the body. Ten steps at 5 units per second cover 1.0 without
  // friction, so 0.9 leaves a little for sliding losses.
  body.SetVelocity({5, 0, 0});
  Steps(10);
  EXPECT_GT(body.Position().x, 0.9f);
}

TEST_F(RigidbodyTest, LayersKeptApartByTheMatrixPassThroughEachOther) {
  PhysicsSettings settings;
  settings.SetLayersCollide(0, 6, false);
  world.SetSettings(settings);
  Ground().GetSceneObject().SetLayer(6);
  Rigidbody& ghost = Ball({0, 2, 0});
  Rigidbody& solid = Ball({3, 2, 0});
  // Layer 7 still collides with layer 6, so this ball is the control: only the pair 0 and 6 was
  // switched off.
  solid.GetSceneObject().SetLayer(7);
  // The ground went to layer 6 after entering the world; the filter reads layers as pairs form.
  Steps(100);
  EXPECT_LT(ghost.Position().y, -5.0f);
  EXPECT_NEAR(solid.Position().y, 0.5f, 0.02f);
}

TEST_F(RigidbodyTest, NewSettingsKeepApartLayersAlreadyInContact) {
  Ground();
  Rigidbody& ball = Ball({0, 0.5f, 0});
  ball.GetSceneObject().SetLayer(6);
  Steps(20);
  ASSERT_NEAR(ball.Position().y, 0.5f, 0.02f);
  PhysicsSettings settings;
  settings.SetLayersCollide(0, 6, false);
  // The ball is already touching the ground, so the existing contact has to be dropped too, not
  // just new pairs filtered. In the second that follows it falls about 5 units.
  world.SetSettings(settings);
  Steps(50);
  EXPECT_LT(ball.Position().y, -2.0f);
  // Default settings let the pair collide again. A new ball is needed because the first is already
  // below the ground.
  world.SetSettings(PhysicsSettings{});
  Rigidbody& second = Ball({3, 0.5f, 0});
  second.GetSceneObject().SetLayer(6);
  Steps(20);
  EXPECT_NEAR(second.Position().y, 0.5f, 0.02f);
}

// `positionFrozen` says which coordinates must keep their starting value under `constraints`; the
// others must move.
struct ConstraintCase {
  RigidbodyConstraints constraints;
  glm::bvec3 positionFrozen;
};

class RigidbodyConstraintTest : public RigidbodyTest, public ::testing::WithParamInterface<ConstraintCase> {};

TEST_P(RigidbodyConstraintTest, FrozenAxesHoldUnderVelocityGravityAndSpin) {
  Rigidbody& body = Ball({1, 10, 2});
  body.SetConstraints(GetParam().constraints);
  body.SetVelocity({3, 4, 5});
  body.SetAngularVelocity({1, 2, 3});
  // In 0.4 s, free axes travel about 1.2 in x and 2 in z, well past the thresholds below. In y the
  // upward 1.6 outweighs a fall of about 0.82, so a free body ends higher than it began; the check
  // there asks only for a change.
  Steps(20);
  const glm::vec3 p = body.Position();
  const glm::bvec3 frozen = GetParam().positionFrozen;
  if (frozen.x)
    EXPECT_FLOAT_EQ(p.x, 1.0f);
  else
    EXPECT_GT(p.x, 1.5f);
  if (frozen.y)
    EXPECT_FLOAT_EQ(p.y, 10.0f);
  else
    EXPECT_NE(p.y, 10.0f);
  if (frozen.z)
    EXPECT_FLOAT_EQ(p.z, 2.0f);
  else
    EXPECT_GT(p.z, 3.0f);
  if (HasAny(GetParam().constraints, RigidbodyConstraints::FreezeRotation)) {
    // A quaternion and its negative are the same rotation, so the absolute dot product is
    // compared: 1 means still unturned.
    EXPECT_NEAR(glm::abs(glm::dot(body.Rotation(), glm::quat(1, 0, 0, 0))), 1.0f, 1e-6f);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Axes, RigidbodyConstraintTest,
    ::testing::Values(ConstraintCase{RigidbodyConstraints::FreezePositionX, {true, false, false}},
                      ConstraintCase{RigidbodyConstraints::FreezePositionY, {false, true, false}},
                      ConstraintCase{RigidbodyConstraints::FreezePositionX | RigidbodyConstraints::FreezePositionZ |
                                         RigidbodyConstraints::FreezeRotation,
                                     {true, false, true}},
                      ConstraintCase{RigidbodyConstraints::FreezeRotation, {false, false, false}}));

TEST_F(RigidbodyTest, MoveRotationTakesEffectInTheStep) {
  Rigidbody& body = Ball({0, 10, 0});
  body.SetUseGravity(false);
  body.SetConstraints(RigidbodyConstraints::FreezeRotation);
  const glm::quat turned = HeadingToRotation(90.0f);
  // The rotation is only queued here: the body reads as unturned until the step applies it to body
  // and transform. Frozen rotation stops physics from turning the body, not this call.
  body.MoveRotation(turned);
  EXPECT_NEAR(glm::abs(glm::dot(body.Rotation(), glm::quat(1, 0, 0, 0))), 1.0f, 1e-6f);
  Steps(1);
  EXPECT_NEAR(glm::abs(glm::dot(body.Rotation(), turned)), 1.0f, 1e-6f);
  EXPECT_NEAR(glm::abs(glm::dot(body.GetTransform().Rotation(), turned)), 1.0f, 1e-6f);
}

TEST_F(RigidbodyTest, CentreOfMassDefaultsToTheColliderCentreAndPivotStaysTheObjectsPosition) {
  SceneObject& object = engine.CreateObject("racer");
  object.GetTransform().SetPosition({0, 5, 0});
  auto& capsule = object.AddComponent<CapsuleCollider>();
  capsule.SetRadius(0.4f);
  capsule.SetHeight(1.8f);
  // Height 1.8 centred at 0.9 puts the capsule's foot at the object's origin, so in the world it
  // spans y = 5.0 to 6.8 with its centre of mass at 5.9.
  capsule.SetCenter({0, 0.9f, 0});
  auto& body = object.AddComponent<Rigidbody>();
  EXPECT_EQ(body.CenterOfMass(), glm::vec3(0, 0.9f, 0));
  EXPECT_NEAR(body.WorldCenterOfMass().y, 5.9f, 1e-5f);
  const engine::Bounds bounds = capsule.Bounds();
  EXPECT_NEAR(bounds.Min().y, 5.0f, 1e-4f);
  EXPECT_NEAR(bounds.Max().y, 6.8f, 1e-4f);
  // Moving the centre of mass must shift neither the collider nor the object's position, even if
  // the body is stored around its centre of mass internally.
  body.SetCenterOfMass({0, 0.5f, 0});
  EXPECT_EQ(body.CenterOfMass(), glm::vec3(0, 0.5f, 0));
  EXPECT_NEAR(capsule.Bounds().Min().y, 5.0f, 1e-4f);
  EXPECT_NEAR(body.Position().y, 5.0f, 1e-5f);
}

TEST_F(RigidbodyTest, TeleportThroughTheTransformReachesTheBody) {
  Rigidbody& body = Ball({0, 10, 0});
  body.SetUseGravity(false);
  Steps(1);
  // The transform is written from outside physics, so the next step has to take the pose over
  // instead of overwriting it with the body's old one.
  body.GetTransform().SetPosition({3, 4, 5});
  Steps(1);
  EXPECT_NEAR(glm::length(body.Position() - glm::vec3(3, 4, 5)), 0.0f, 1e-5f);
}

TEST_F(RigidbodyTest, QueriesFindATeleportedBodyAtOnce) {
  Rigidbody& body = Ball({0, 10, 0});
  body.SetUseGravity(false);
  Steps(1);
  body.SetPosition({20, 10, 0});
  RaycastHit hit;
  // No step runs between the teleport and the ray, so the query must already see the new place: 20
  // - 10 - 0.5 = 9.5. The old place must be empty just as soon.
  ASSERT_TRUE(world.Raycast({20, 20, 0}, {0, -1, 0}, hit));
  EXPECT_NEAR(hit.distance, 9.5f, 1e-4f);
  EXPECT_FALSE(world.Raycast({0, 20, 0}, {0, -1, 0}, hit));
  body.SetRotation(glm::angleAxis(0.5f, glm::vec3(0, 0, 1)));
  ASSERT_TRUE(world.Raycast({20, 20, 0}, {0, -1, 0}, hit));
  EXPECT_NEAR(hit.distance, 9.5f, 1e-4f);
}

TEST_F(RigidbodyTest, DrawingBetweenStepsPlacesABodyAtConstantSpeedWhereItWasOneStepBeforeTheFrame) {
  Rigidbody& body = Ball({0, 10, 0});
  body.SetUseGravity(false);
  body.SetVelocity({3, 0, 0});
  body.SetAngularVelocity({0, 1, 0});
  // Frames at 60 Hz over steps at 50 Hz: the fraction runs through the step and the drawn pose moves evenly.
  for (int frame = 1; frame <= 30; ++frame) {
    engine.RunFrame(1.0 / 60.0);
    const double fraction = engine.PhysicsStepFraction();
    ASSERT_GE(fraction, 0.0);
    ASSERT_LT(fraction, 1.0);
    EXPECT_NEAR(fraction, (engine.Time() - engine.FixedTime()) / kStep, 1e-9);
    // The first frame ends at about 0.0167 s, before a step is due. The second ends at 0.0333 s
    // with one step done and a fraction of 2/3.
    if (engine.FixedTime() < kStep) continue;  // no step yet: nothing to draw between
    const double drawnTime = engine.Time() - kStep;
    // Drawing lags one step behind the frame so that it always lies between two known poses. In
    // the second frame these are x = 0 and 0.06; 2/3 of the way is 0.04, which is 3 × (0.0333 -
    // 0.02).
    EXPECT_NEAR(body.InterpolatedPosition().x, 3.0 * drawnTime, 1e-4) << "frame " << frame;
    EXPECT_NEAR(body.InterpolatedPosition().y, 10.0f, 1e-5f);
    EXPECT_NEAR(glm::angle(body.InterpolatedRotation()), drawnTime, 1e-3) << "frame " << frame;
    EXPECT_NEAR(body.PreviousPosition().x, 3.0 * (engine.FixedTime() - kStep), 1e-4);
    EXPECT_NEAR(body.Position().x, 3.0 * engine.FixedTime(), 1e-4) << "game code sees the physics pose";
  }
  // A teleport has to reset the previous pose as well, or the body would be drawn sliding across
  // the distance.
  body.SetPosition({50, 10, 0});
  EXPECT_EQ(body.InterpolatedPosition(), glm::vec3(50, 10, 0)) << "a teleport is drawn where it lands";
  body.GetTransform().SetPosition({-50, 10, 0});
  engine.RunFrame(kStep);
  EXPECT_NEAR(body.PreviousPosition().x, -50.0f, 1e-4f) << "so is one through the transform";
}

TEST_F(RigidbodyTest, KinematicBodyFollowsItsTransformAndPushesADynamicOne) {
  SceneObject& pusher = engine.CreateObject("pusher");
  pusher.AddComponent<BoxCollider>().SetSize({1, 1, 1});
  auto& kinematic = pusher.AddComponent<Rigidbody>();
  kinematic.SetIsKinematic(true);
  Rigidbody& ball = Ball({1.2f, 0, 0}, 0.5f);
  ball.SetUseGravity(false);
  for (int i = 1; i <= 25; ++i) {
    // The pusher's face starts at x = 0.5 and the ball's side at 0.7, so they meet after about
    // five moves of 0.04. At the end the face is at 1.5, and the ball's centre must have been
    // pushed beyond that.
    pusher.GetTransform().SetPosition({0.04f * i, 0, 0});
    Steps(1);
  }
  EXPECT_NEAR(kinematic.Position().x, 1.0f, 1e-5f);
  EXPECT_GT(ball.Position().x, 1.5f);
}

// A collider belongs either to a body or to the static set, so each switch moves the count from
// one to the other. Left static, the ball no longer falls although its gravity is still on.
TEST_F(RigidbodyTest, DisabledBodyLeavesItsCollidersBehindAsStatic) {
  Rigidbody& body = Ball({0, 10, 0});
  EXPECT_EQ(world.BodyCount(), 1u);
  EXPECT_EQ(world.StaticColliderCount(), 0u);
  body.SetEnabled(false);
  EXPECT_EQ(world.BodyCount(), 0u);
  EXPECT_EQ(world.StaticColliderCount(), 1u);
  Steps(10);
  EXPECT_FLOAT_EQ(body.GetTransform().Position().y, 10.0f);
  body.SetEnabled(true);
  EXPECT_EQ(world.BodyCount(), 1u);
  EXPECT_EQ(world.StaticColliderCount(), 0u);
}

TEST_F(RigidbodyTest, BadValuesAreRefusedWithTheOwnerNamed) {
  Rigidbody& body = Ball({0, 0, 0});
  try {
    body.SetMass(0.0f);
    FAIL() << "no error";
  } catch (const InvalidOperationError& error) {
    // The message names the object and the component as well as the method, so a bad value can be
    // traced to its owner.
    EXPECT_STREQ(error.what(), "Rigidbody::SetMass(): ball (Rigidbody): 0 is not a mass > 0");
  }
  EXPECT_THROW(body.SetVelocity({NAN, 0, 0}), InvalidOperationError);
  // An all-zero quaternion can't be normalised and so describes no rotation.
  EXPECT_THROW(body.MoveRotation(glm::quat(0, 0, 0, 0)), InvalidOperationError);
  EXPECT_THROW(body.GetSceneObject().GetComponent<SphereCollider>()->SetRadius(-1), InvalidOperationError);
}

TEST_F(RigidbodyTest, AKinematicMeshBodyRefusedAsDynamicStaysKinematicAndInTheWorld) {
  SceneObject& object = engine.CreateObject("platform");
  // Switched off while it is put together, so the body enters the world already kinematic; a
  // dynamic body with this mesh is not supported, as the throw below shows.
  object.SetActive(false);
  object.AddComponent<MeshCollider>().SetMesh({{-1, 0, -1}, {1, 0, -1}, {0, 0, 1}}, {0, 1, 2});
  auto& body = object.AddComponent<Rigidbody>();
  body.SetIsKinematic(true);
  object.SetActive(true);
  ASSERT_TRUE(body.InWorld());
  // The refused switch must be undone completely: flag, membership in the world and collider list
  // all stay as they were.
  EXPECT_THROW(body.SetIsKinematic(false), NotSupportedError);
  EXPECT_TRUE(body.IsKinematic());
  EXPECT_TRUE(body.InWorld());
  EXPECT_EQ(body.Colliders().size(), 1u);
}

}  // namespace
}  // namespace engine
