/*
 * Runs a controller that steers a physics body after its navigation agent, and checks the
 * resulting velocity, facing, stopping and path requests frame by frame. The fixture builds one
 * runner object with capsule, body, agent, controller and a step counter, and keeps pointers to
 * its parts for the tests. The tests then advance the engine one physics step at a time, moving
 * the target or the agent's next position between steps. The first frame has to come before such a
 * position is set, because its path request moves the agent onto the body. The last test adds a
 * floor, a wall and a navigation mesh and lets the body walk the whole way.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "engine/core/Engine.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshSurface.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Rigidbody.h"
#include "game/racers/AgentController.h"
#include "tests/support/AllocationCounter.h"

namespace game {
namespace {

using engine::Engine;
using engine::SceneObject;

// Used both as the engine's fixed step and as the frame time. The expected speeds rest on it: an
// acceleration of 10 gives 10 × 0.02 = 0.2 u/s per step.
constexpr double kStep = 0.02;  // s; one physics step per frame

class StepCounter : public engine::Component {
 public:
  int steps = 0;

 protected:
  void OnPhysicsStep() override { ++steps; }
};

// GoogleTest makes a new fixture, and so a new engine, for each test; the cases looped over inside
// one test share an engine.
class AgentControllerTest : public ::testing::Test {
 protected:
  // A capsule body at `position` with the agent and the controller on its object; no gravity unless asked.
  AgentController& Make(const glm::vec3& position, const std::function<void(AgentController&)>& configure = {},
                        bool gravity = false) {
    Engine::BuildScope scope(engine);
    SceneObject& object = engine.CreateObject("runner");
    object.GetTransform().SetPosition(position);
    auto& capsule = object.AddComponent<engine::CapsuleCollider>();
    capsule.SetCenter({0, 1, 0});
    capsule.SetRadius(0.4f);
    capsule.SetFriction(0);
    body = &object.AddComponent<engine::Rigidbody>();
    body->SetUseGravity(gravity);
    body->SetConstraints(engine::RigidbodyConstraints::FreezeRotation);
    agent = &object.AddComponent<engine::NavMeshAgent>();
    auto& controller = object.AddComponent<AgentController>();
    // After the first request only, unless the case says otherwise.
    controller.recalcPathPeriod = 1e6f;
    // Runs after the defaults so that a case can override them, and before the first frame so that
    // the first path request already sees the case's target.
    if (configure) configure(controller);
    counter = &object.AddComponent<StepCounter>();
    return controller;
  }
  // Needs a runner from Make, whose counter it reads. A failed ASSERT here leaves this function
  // only; the calling test goes on.
  void Frame() {
    const int before = counter->steps;
    engine.RunFrame(kStep);
    ASSERT_EQ(counter->steps, before + 1) << "one physics step per frame";
  }
  // Runs the first frame (its path request puts the agent on the body), then sets the agent's next position.
  void StartTowards(const glm::vec3& offset) {
    Frame();
    agent->SetNextPosition(body->Position() + offset);
  }
  static float Horizontal(const glm::vec3& v) { return std::sqrt(v.x * v.x + v.z * v.z); }

  Engine engine{[] {
    engine::EngineSettings settings;
    settings.fixedDeltaTime = kStep;
    return settings;
  }()};
  // These point into the runner made last. They dangle once a test destroys it, until the next
  // Make sets them again.
  engine::Rigidbody* body = nullptr;
  engine::NavMeshAgent* agent = nullptr;
  StepCounter* counter = nullptr;
};

TEST_F(AgentControllerTest, TheVelocityFollowsTheNextPositionWithinTheSpeedAndAccelerationLimits) {
  struct Case {
    const char* name;
    glm::vec3 nextOffset;
    glm::vec3 startVelocity;
    int steps;
    glm::vec3 velocity;  // after that many steps
  };
  // The far point would give 60 × 0.2 = 12 u/s without the cap of 10. The offset (0.005, 0, 0.005)
  // is about 0.007 long, so it falls under the 0.01 limit.
  const Case cases[] = {
      {"from rest, a far point: 10 × dt more each step", {100, 0, 0}, {0, 0, 0}, 1, {0.2f, 0, 0}},
      {"... three steps", {100, 0, 0}, {0, 0, 0}, 3, {0.6f, 0, 0}},
      {"... capped at maxSpeed", {100, 0, 0}, {0, 0, 0}, 60, {10, 0, 0}},
      {"0.05 away asks for 2.5 u/s, reached at 0.2 a step", {0, 0, 0.05f}, {0, 0, 0}, 1, {0, 0, 0.2f}},
      {"turning a moving body is limited too", {0, 0, 100}, {10, 0, 0}, 1, {10 - 0.2f / std::sqrt(2.0f) * 1.0f, 0, 0}},
      {"closer than 0.01 leaves the velocity", {0.005f, 0, 0.005f}, {0, 0, 3}, 1, {0, 0, 3}},
      {"vertical speed is kept", {100, 0, 0}, {0, -4, 0}, 1, {0.2f, -4, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The target is over 900 units away, so the stopping rule stays out of play and the limits
    // alone shape the velocity.
    AgentController& controller = Make({0, 5, 0}, [](AgentController& a) { a.target = {-500, 0, 800}; });
    StartTowards(c.nextOffset);
    // Set after StartTowards, whose own frame would otherwise already have changed the starting
    // velocity.
    body->SetVelocity(c.startVelocity);
    for (int i = 0; i < c.steps; ++i) Frame();
    const glm::vec3 v = body->Velocity();
    // Picks out the turning case, whose `velocity` entry is not compared: both of its components
    // change, to about 9.859 and 0.141.
    if (c.startVelocity.x == 10) {
      // Change of 0.2 towards (−10, 0, 10) from (10, 0, 0): the x part falls by 0.2 / √2, z grows as much.
      EXPECT_NEAR(v.x, 10 - 0.2f / std::sqrt(2.0f), 1e-4f);
      EXPECT_NEAR(v.z, 0.2f / std::sqrt(2.0f), 1e-4f);
    } else {
      EXPECT_NEAR(glm::distance(v, c.velocity), 0.0f, 1e-4f) << v.x << " " << v.y << " " << v.z;
    }
    EXPECT_LE(Horizontal(v), controller.maxSpeed + 1e-4f);
    // Every case starts at the same point, so the old runner has to go before the next one is
    // made.
    engine.DestroyImmediate(controller.GetSceneObject());
  }
}

TEST_F(AgentControllerTest, WithinTheStoppingDistanceTheBodyIsHeldStillUntilTheTargetMovesAway) {
  struct Case {
    const char* name;
    float stoppingDistance;
    glm::vec3 targetOffset;
    bool stops;
  };
  // Horizontal distances against 0.5: (0.3, 0.3) is about 0.42 and stops, (0.4, 0.4) is about 0.57
  // and does not. The limit is inclusive, as the case with distance 0 shows.
  const Case cases[] = {
      {"inside", 0.5f, {0.3f, 0, 0.3f}, true},
      {"the target higher up does not count", 0.5f, {0.3f, 9, 0}, true},
      {"outside", 0.5f, {0.4f, 0, 0.4f}, false},
      {"distance 0, on the target", 0.0f, {0, 0, 0}, true},
      {"distance 0, just off it", 0.0f, {0.001f, 0, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AgentController& controller = Make({0, 5, 0});
    agent->stoppingDistance = c.stoppingDistance;
    Frame();
    controller.target = body->Position() + c.targetOffset;
    // Moving on all three axes, so that a hold shows in each of them.
    body->SetVelocity({1, -2, 1});
    Frame();
    EXPECT_EQ(agent->IsStopped(), c.stops);
    EXPECT_EQ(body->Velocity() == glm::vec3(0.0f), c.stops) << "held still, vertical speed included";
    if (c.stops) {
      controller.target = body->Position() + glm::vec3(2, 0, 0);
      Frame();
      EXPECT_FALSE(agent->IsStopped()) << "starts again once the target is farther";
    }
    engine.DestroyImmediate(controller.GetSceneObject());
  }
}

TEST_F(AgentControllerTest, ItFacesTheTargetEvenWhenThePathBendsAway) {
  AgentController& controller = Make({0, 5, 0});
  Frame();
  controller.target = body->Position() + glm::vec3(5, 3, 0);
  // Target along x, next position along z: facing and travel can then be told apart. The target's
  // extra height must not tilt the forward vector.
  agent->SetNextPosition(body->Position() + glm::vec3(0, 0, 5));
  Frame();
  const glm::vec3 forward = controller.GetTransform().Forward();
  EXPECT_NEAR(glm::distance(forward, glm::vec3(1, 0, 0)), 0.0f, 1e-5f);
  EXPECT_GT(body->Velocity().z, 0.0f) << "while moving along the path";
}

TEST_F(AgentControllerTest, AStoppedAgentMakesNoPathRequestsUntilThePhysicsStepStartsItAgain) {
  // A period shorter than the 0.02 step makes a request due every frame, so only the stopped state
  // can hold it back.
  AgentController& controller = Make({0, 5, 0}, [](AgentController& c) { c.recalcPathPeriod = 0.01f; });
  agent->stoppingDistance = 0.5f;
  Frame();
  controller.target = body->Position();
  Frame();
  ASSERT_TRUE(agent->IsStopped());
  const glm::vec3 marker(7, 7, 7);
  // A request would overwrite this position, so finding it unchanged proves that none was made.
  agent->SetNextPosition(marker);
  for (int i = 0; i < 5; ++i) {
    // Offsets from 0 to 0.4 move the target yet stay within the stopping distance of 0.5.
    controller.target = body->Position() + glm::vec3(0.1f * static_cast<float>(i), 0, 0);
    Frame();
  }
  EXPECT_EQ(agent->NextPosition(), marker) << "no request while stopped";
  controller.target = body->Position() + glm::vec3(3, 0, 0);
  Frame();
  EXPECT_FALSE(agent->IsStopped());
  const glm::vec3 predicted = body->Position();
  EXPECT_NEAR(agent->NextPosition().x, predicted.x, 0.05f) << "put back on the body";
  EXPECT_EQ(agent->NextPosition().y, 7.0f) << "at the agent's own height";
}

TEST_F(AgentControllerTest, ATargetFunctionReplacesTheTargetEveryStep) {
  AgentController& controller = Make({0, 5, 0});
  agent->stoppingDistance = 0.5f;
  // Far out of stopping range: the agent can stop only if the function's result, 0.1 from the
  // body, takes its place.
  controller.target = {50, 0, 50};
  controller.TargetDelegate = [this] { return body->Position() + glm::vec3(0.1f, 0, 0); };
  Frame();
  Frame();
  EXPECT_TRUE(agent->IsStopped());
  EXPECT_NEAR(controller.target.x, body->Position().x + 0.1f, 1e-3f);
}

// A floor with its top at y = 0 and a wall 2 wide and 12 long across the middle; the body walks from one side to
// the other on the navigation mesh, under gravity.
TEST_F(AgentControllerTest, ABodyReachesATargetAroundAWallWithoutEnteringItAndItsStepsAllocateNothing) {
  {
    Engine::BuildScope scope(engine);
    SceneObject& root = engine.CreateObject("segment");
    auto box = [&](const char* name, const glm::vec3& center, const glm::vec3& size) {
      SceneObject& object = engine.CreateObject(name, &root.GetTransform());
      object.GetTransform().SetPosition(center);
      object.AddComponent<engine::BoxCollider>().SetSize(size);
    };
    // The wall covers x from −1 to 1 and z from −6 to 6, across the straight line to the goal; the
    // floor reaches z = ±10, which leaves 4 units to pass at either end.
    box("floor", {0, -0.5f, 0}, {20, 1, 20});
    box("wall", {0, 1, 0}, {2, 2, 12});
    root.AddComponent<engine::NavMeshSurface>();
  }
  const glm::vec3 goal(6, 0, 0);
  AgentController& controller = Make(
      {-6, 0, 0},
      [&goal](AgentController& c) {
        c.target = goal;
        c.maxSpeed = 5;
        c.recalcPathPeriod = 0.5f;
      },
      true);
  agent->speed = 6;
  agent->stoppingDistance = 0.5f;
  float closestToWall = 1e9f;
  std::size_t allocations = 0;
  int frames = 0;
  // At most 1500 × 0.02 = 30 s of simulated time, so a runner that gets stuck fails the test
  // instead of hanging it.
  for (; frames < 1500 && !agent->IsStopped(); ++frames) {
    testsupport::AllocationScope scope;
    Frame();
    // Frames 0 to 10 are not counted, which leaves room for first-time allocations. Requests come
    // every 0.5 s, or 25 frames, so later ones are still measured.
    if (frames > 10) allocations += scope.Count();
    const glm::vec3 p = body->Position();
    // The larger of the two axis distances to the wall's footprint, negative only inside it. Near
    // a corner it understates the real gap: at (1.3, 6.4) it gives 0.4 where the distance is 0.5.
    closestToWall = std::min(closestToWall, std::max(std::abs(p.x) - 1.0f, std::abs(p.z) - 6.0f));
  }
  ASSERT_TRUE(agent->IsStopped()) << "arrived within " << frames << " frames";
  const glm::vec3 p = body->Position();
  EXPECT_LE(Horizontal(p - goal), 0.5f);
  EXPECT_NEAR(p.y, 0.0f, 0.05f) << "on the floor all the way";
  EXPECT_GT(closestToWall, 0.35f) << "kept clear of the wall (the capsule's radius is 0.4)";
  EXPECT_EQ(allocations, 0u) << "path requests and physics steps allocate nothing";
  EXPECT_LT(Horizontal(body->Velocity()), 1e-4f) << "held at the target; the floor contact leaves a trace";
  RecordProperty("frames", frames);
  RecordProperty("closestToWall", std::to_string(closestToWall));
  EXPECT_NE(controller.GetTransform().Forward().x, 0.0f);
}

}  // namespace
}  // namespace game
