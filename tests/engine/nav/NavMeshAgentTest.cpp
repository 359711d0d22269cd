/*
 * Checks walking on a navigation mesh: how a surface builds the mesh from box colliders or from
 * given triangles, and how an agent plans a path over it and follows it frame by frame. Most tests
 * build a small level, place an agent, set a destination and run the engine with a fixed time
 * step. The surface has to exist before a path is asked for. The agent keeps a simulated position
 * apart from its object's transform, and the tests look at both.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Errors.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshRegistry.h"
#include "engine/nav/NavMeshSurface.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/ReportCapture.h"

namespace engine {
namespace {

constexpr double kFrame = 0.02;

// A floor 20 × 20 with its top at y = 0 and a wall 2 wide and 12 long across the middle (x in [-1, 1], z in
// [-6, 6]); optionally a second floor beyond a 3-unit gap (x in [13, 23]).
class NavMeshAgentTest : public ::testing::Test {
 protected:
  void BuildLevel(bool island = false) {
    // Components added within the scope are switched on when it ends, so the surface finds all
    // boxes in place. Its mesh is ready when this method returns, without a frame being run.
    Engine::BuildScope scope(engine);
    SceneObject& root = engine.CreateObject("segment");
    auto box = [&](const char* name, const glm::vec3& center, const glm::vec3& size) {
      SceneObject& object = engine.CreateObject(name, &root.GetTransform());
      object.GetTransform().SetPosition(center);
      object.AddComponent<BoxCollider>().SetSize(size);
      return &object;
    };
    box("floor", {0, -0.5f, 0}, {20, 1, 20});
    box("wall", {0, 1, 0}, {2, 2, 12});
    if (island) box("island", {18, -0.5f, 0}, {10, 1, 20});
    // Neither a trigger nor a moving body is ground.
    box("trigger", {-5, 0.5f, -8}, {2, 1, 2})->GetComponent<BoxCollider>()->SetIsTrigger(true);
    box("crate", {5, 0.5f, 8}, {1, 1, 1})->AddComponent<Rigidbody>();
    surface = &root.AddComponent<NavMeshSurface>();
  }
  // Sets the position before adding the component, so the agent starts from there. A speed of 4
  // means at most 0.08 units per frame.
  NavMeshAgent& MakeAgent(const glm::vec3& position) {
    SceneObject& object = engine.CreateObject("walker");
    object.GetTransform().SetPosition(position);
    auto& agent = object.AddComponent<NavMeshAgent>();
    agent.speed = 4;
    return agent;
  }
  // Looks from above only and leaves out the border, so a point exactly on the wall's side is not
  // inside.
  static bool InWall(const glm::vec3& p) { return std::abs(p.x) < 1.0f && std::abs(p.z) < 6.0f; }

  Engine engine;
  NavMeshSurface* surface = nullptr;
};

TEST_F(NavMeshAgentTest, AnAgentGoesAroundTheWallKeepingItsRadiusFromItAndStopsAtTheEnd) {
  BuildLevel();
  ASSERT_NE(surface->Mesh(), nullptr);
  NavMeshAgent& agent = MakeAgent({-6, 0, 0});
  ASSERT_TRUE(agent.SetDestination({6, 0, 0}));
  EXPECT_EQ(agent.PathStatus(), NavMesh::PathStatus::Complete);
  // The wall's corners grown by the radius lie at (1.5, 6.5) and its mirror points. From (-6, 0)
  // to (-1.5, 6.5) is the root of 4.5² + 6.5², about 7.9; twice that plus 3 along the end gives
  // 18.8.
  EXPECT_GT(agent.RemainingDistance(), 18.0f) << "round the wall's end: about 2 × 7.9 + 3, not 12";
  float closestToWall = 1e9f;
  // 18.8 units take about 235 frames at full speed, so 500 is a limit against an endless loop.
  for (int frame = 0; frame < 500 && agent.RemainingDistance() > 0.0f; ++frame) {
    engine.RunFrame(kFrame);
    const glm::vec3 p = agent.GetTransform().Position();
    ASSERT_FALSE(InWall(p)) << "at (" << p.x << ", " << p.z << ")";
    // The larger of the two gaps is the distance to the wall's side, and at a corner a lower
    // bound: (1.5, 6.5) gives 0.5.
    closestToWall = std::min(closestToWall, std::max(std::abs(p.x) - 1.0f, std::abs(p.z) - 6.0f));
  }
  EXPECT_GT(closestToWall, 0.4f) << "the mesh keeps the agent's radius (0.5) from the wall, to a voxel";
  EXPECT_NEAR(glm::distance(agent.GetTransform().Position(), glm::vec3(6, 0, 0)), 0.0f, 0.15f);
  const glm::vec3 forward = agent.GetTransform().Forward();
  // Also fixes the side taken. The leg from (1.5, 6.5) to (6, 0) points along (0.57, -0.82); a
  // path round the other end would have a positive z.
  EXPECT_TRUE(forward.x > 0.5f && forward.z < -0.5f) << "turned along its last leg, from the wall's end to the target";
}

TEST_F(NavMeshAgentTest, AnUnreachableDestinationGivesAPartialPathFollowedAsFarAsItGoes) {
  BuildLevel(true);
  NavMeshAgent& agent = MakeAgent({-6, 0, 0});
  // A destination that cannot be reached still counts as accepted; only the status tells that the
  // path is partial.
  ASSERT_TRUE(agent.SetDestination({18, 0, 0}));
  EXPECT_EQ(agent.PathStatus(), NavMesh::PathStatus::Partial);
  // The floor ends at x = 10, and the mesh stops one radius, 0.5, before it.
  EXPECT_NEAR(agent.PathEnd().x, 9.5f, 0.3f) << "the reachable point nearest the island: the floor's eroded edge";
  for (int frame = 0; frame < 1000; ++frame) engine.RunFrame(kFrame);
  EXPECT_NEAR(glm::distance(agent.NextPosition(), agent.PathEnd()), 0.0f, 1e-4f);
}

TEST_F(NavMeshAgentTest, StoppingDistanceStoppedAndTheMovingFlagsHoldTheAgent) {
  BuildLevel();
  // At z = -8 the way is a straight line of 12 units past the wall, which ends at z = -6. It also
  // crosses the trigger box.
  NavMeshAgent& agent = MakeAgent({-6, 0, -8});
  agent.stoppingDistance = 2;
  agent.updatePosition = false;
  ASSERT_TRUE(agent.SetDestination({6, 0, -8}));
  agent.SetIsStopped(true);
  engine.RunFrame(kFrame);
  EXPECT_NEAR(agent.NextPosition().x, -6.0f, 1e-4f) << "stopped";
  agent.SetIsStopped(false);
  for (int frame = 0; frame < 500; ++frame) engine.RunFrame(kFrame);
  EXPECT_NEAR(agent.RemainingDistance(), 2.0f, 1e-3f) << "stops short by the stopping distance";
  // The target at x = 6 minus the stopping distance of 2.
  EXPECT_NEAR(agent.NextPosition().x, 4.0f, 0.05f);
  EXPECT_EQ(agent.GetTransform().Position(), glm::vec3(-6, 0, -8)) << "updatePosition off: the object stays";
}

TEST_F(NavMeshAgentTest, SettingTheSimulatedPositionPutsItOnTheMesh) {
  BuildLevel();
  NavMeshAgent& agent = MakeAgent({0, 0, 0});
  // Given 0.3 above the floor, the point is moved down to the mesh while x stays as it was.
  agent.SetNextPosition({-5, 0.3f, 3});
  EXPECT_NEAR(agent.NextPosition().y, 0.0f, 0.15f);
  EXPECT_NEAR(agent.NextPosition().x, -5.0f, 1e-4f);
}

TEST_F(NavMeshAgentTest, WithoutASurfaceThereIsNoPath) {
  NavMeshAgent& agent = MakeAgent({0, 0, 0});
  EXPECT_FALSE(agent.SetDestination({5, 0, 0}));
  EXPECT_FALSE(agent.HasPath());
  // With no mesh to put it on, the position is taken as given, even at a height of 2.
  agent.SetNextPosition({1, 2, 3});
  EXPECT_EQ(agent.NextPosition(), glm::vec3(1, 2, 3));
}

TEST_F(NavMeshAgentTest, ASurfaceWithNothingToWalkOnSaysSo) {
  // Must exist before the surface is added, because the first message comes during AddComponent.
  testsupport::ReportCapture reports;
  SceneObject& root = engine.CreateObject("empty");
  struct Case {
    const char* name;
    std::vector<glm::vec3> vertices;
    std::vector<int> indices;
    const char* message;
  };
  // The second case has its bad index at position 2. In the third the triangle rises 5 units over
  // 1, a slope of about 79 degrees. Empty lists, as in the first case, make the surface look for
  // colliders instead.
  const Case cases[] = {
      {"no colliders", {}, {}, "NavMeshSurface::Build(): empty (NavMeshSurface): no static collider below it"},
      {"index out of range", {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 7}, "index 7 at 2 is outside the 3 vertices"},
      {"too steep", {{0, 0, 0}, {1, 5, 0}, {0, 0, 5}}, {0, 1, 2}, "nothing an agent of this size can walk on"},
  };
  // No build scope is open here, so the surface is switched on at once. That failure is only
  // reported, while a direct call to Build() throws.
  auto& surface = root.AddComponent<NavMeshSurface>();
  ASSERT_EQ(reports.lines.size(), 1u) << "switched on, it tried to build";
  EXPECT_NE(reports.lines[0].find(cases[0].message), std::string::npos) << reports.lines[0];
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    surface.vertices = c.vertices;
    surface.indices = c.indices;
    try {
      surface.Build();
      ADD_FAILURE() << "built";
    } catch (const InvalidOperationError& error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
    EXPECT_EQ(surface.Mesh(), nullptr);
  }
}

TEST_F(NavMeshAgentTest, ADesignerMeshIsUsedInsteadOfTheColliders) {
  NavMeshSurface* made = nullptr;
  {
    Engine::BuildScope scope(engine);
    SceneObject& root = engine.CreateObject("segment");
    root.GetTransform().SetPosition({100, 0, 0});
    made = &root.AddComponent<NavMeshSurface>();
    // Set after AddComponent but before the scope ends, and so in time for the build. There are no
    // colliders here, so a mesh can only come from these triangles.
    made->vertices = {{-5, 0, -5}, {-5, 0, 5}, {5, 0, 5}, {5, 0, -5}};
    made->indices = {0, 1, 2, 0, 2, 3};
  }
  NavMeshSurface& surface = *made;
  ASSERT_NE(surface.Mesh(), nullptr);
  // Local x = -5 on an object at x = 100 gives 95. The edge is not drawn in by the agent's radius,
  // as it is for colliders.
  EXPECT_NEAR(surface.Mesh()->BoundsMin().x, 95.0f, 1e-4f) << "in the object's local space";
  NavMeshAgent& agent = MakeAgent({97, 0, 0});
  EXPECT_TRUE(agent.SetDestination({103, 0, 2}));
  EXPECT_EQ(agent.PathStatus(), NavMesh::PathStatus::Complete);
}

TEST_F(NavMeshAgentTest, PlanningAndAdvancingAllocateNothing) {
  BuildLevel();
  NavMeshAgent& agent = MakeAgent({-6, 0, 0});
  ASSERT_TRUE(agent.SetDestination({6, 0, 0}));
  // Runs one full plan and frame before counting, so buffers that grow on first use do not count.
  engine.RunFrame(kFrame);
  testsupport::AllocationScope scope;
  for (int i = 0; i < 50; ++i) {
    // Starts and targets repeat after 5 and 7 rounds, so the pairs differ for 35 rounds. All lie
    // on opposite sides of the wall, so the straight line is blocked each time.
    agent.SetNextPosition({-6, 0, static_cast<float>(i % 5)});
    agent.SetDestination({6, 0, static_cast<float>(i % 7)});
    engine.RunFrame(kFrame);
  }
  EXPECT_EQ(scope.Count(), 0u);
}

}  // namespace
}  // namespace engine
