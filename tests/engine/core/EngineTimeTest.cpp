/*
 * Drives an engine by hand through frames of chosen lengths and checks its clocks, the number of
 * fixed physics steps they yield, and the order of phases inside one frame. Small components
 * record what they read or when they ran, and the tests compare those records with expected
 * values. Two tests warm the engine up first and then require that further frames make no heap
 * allocation.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "tests/support/AllocationCounter.h"

namespace engine {
namespace {

struct StepCounter : Component {
  int physicsSteps = 0;
  int frames = 0;
  std::vector<double> physicsTimes;
  std::vector<double> frameTimes;
  void OnPhysicsStep() override {
    ++physicsSteps;
    physicsTimes.push_back(GetEngine().Time());
    // Inside a physics step the delta reads as the fixed step, whatever the length or scale of the
    // frame around it.
    EXPECT_DOUBLE_EQ(GetEngine().DeltaTime(), GetEngine().FixedDeltaTime());
  }
  void OnFrame() override {
    ++frames;
    frameTimes.push_back(GetEngine().Time());
  }
};

TEST(EngineTimeTest, FixedStepsFollowScaledTime) {
  struct Case {
    double frameDt;
    int frames;
    double timeScale;
    int expectedSteps;
  };
  // Steps are scaled time divided by 0.02: ten frames of 0.02 at scale 0.5 make 0.1 s, hence 5.
  // Time left over from a frame carries into the next, which is how ten frames of 0.01 also give
  // 5.
  const Case cases[] = {
      {1.0 / 60.0, 60, 1.0, 50},  // 60 Hz frames, 50 Hz steps
      {0.02, 10, 1.0, 10},       {0.01, 10, 1.0, 5}, {0.02, 10, 0.5, 5}, {0.02, 10, 0.0, 0},  // time stands still
      {1.0, 1, 1.0, 16},  // a frame counts as 1/3 s at most: 16 steps of 0.02
  };
  for (const Case& c : cases) {
    Engine engine;
    engine.SetTimeScale(c.timeScale);
    auto& counter = engine.CreateObject("counter").AddComponent<StepCounter>();
    for (int i = 0; i < c.frames; ++i) engine.RunFrame(c.frameDt);
    EXPECT_EQ(counter.physicsSteps, c.expectedSteps) << "frameDt " << c.frameDt << " scale " << c.timeScale;
    // Frame steps do not depend on the scale: they run even while time stands still.
    EXPECT_EQ(counter.frames, c.frames);
    EXPECT_EQ(engine.FrameCount(), static_cast<std::uint64_t>(c.frames));
  }
}

TEST(EngineTimeTest, ClocksAndTheirReadings) {
  Engine engine;
  auto& counter = engine.CreateObject("counter").AddComponent<StepCounter>();
  engine.SetTimeScale(2.0);
  engine.RunFrame(0.015);  // scaled 0.03: one step, the physics clock reads 0.02 inside it
  engine.RunFrame(1.0);    // capped at 1/3 s
  // Real time counts the second frame in full, 0.015 + 1.0, while the unscaled clock below takes
  // it only up to the cap.
  EXPECT_NEAR(engine.RealtimeSinceStartup(), 1.015, 1e-12);
  EXPECT_NEAR(engine.UnscaledTime(), 0.015 + 1.0 / 3.0, 1e-12);
  EXPECT_NEAR(engine.UnscaledDeltaTime(), 1.0 / 3.0, 1e-12);
  EXPECT_NEAR(engine.Time(), 2 * (0.015 + 1.0 / 3.0), 1e-12);
  EXPECT_NEAR(engine.DeltaTime(), 2.0 / 3.0, 1e-12);
  ASSERT_EQ(counter.frameTimes.size(), 2u);
  EXPECT_NEAR(counter.frameTimes[0], 0.03, 1e-12);
  ASSERT_FALSE(counter.physicsTimes.empty());
  EXPECT_NEAR(counter.physicsTimes[0], 0.02, 1e-12);
  EXPECT_LE(counter.physicsTimes.back(), engine.Time() + 1e-9);
  // The physics clock trails the frame clock by less than one step. Scaled time ends near 0.6967,
  // so the last step reads 0.68.
  EXPECT_GT(counter.physicsTimes.back() + engine.FixedDeltaTime(), engine.Time());
  EXPECT_THROW(engine.SetTimeScale(-1), InvalidOperationError);
  EXPECT_THROW(engine.SetFixedDeltaTime(0), InvalidOperationError);
}

TEST(EngineTimeTest, RunForRunsWholeFrames) {
  Engine engine;
  engine.RunFor(3.0);
  EXPECT_EQ(engine.FrameCount(), 180u);
  EXPECT_NEAR(engine.Time(), 3.0, 1e-9);
}

TEST(EngineTimeTest, PhasesRunInFrameOrder) {
  Engine engine;
  std::vector<std::string> order;
  struct Steps : Component {
    std::vector<std::string>* order = nullptr;
    void OnFirstFrame() override { order->push_back("first"); }
    void OnPhysicsStep() override { order->push_back("physics"); }
    void OnFrame() override { order->push_back("frame"); }
    void OnAfterFrame() override { order->push_back("after"); }
    void OnDestroy() override { order->push_back("destroy"); }
  };
  auto& steps = engine.CreateObject("s").AddComponent<Steps>();
  // Must be set before the first frame, since the steps write through this pointer unchecked.
  steps.order = &order;
  using P = Engine::Phase;
  const std::pair<P, const char*> phases[] = {{P::PhysicsSimulate, "simulate"},
                                              {P::AfterPhysicsStep, "physics-waits"},
                                              {P::Input, "input"},
                                              {P::AfterFrameSteps, "frame-waits"},
                                              {P::Draw, "draw"},
                                              {P::EndOfFrame, "end"}};
  for (const auto& [phase, name] : phases) {
    engine.AddPhaseHook(phase, [&order, name = name] { order.push_back(name); });
  }
  // Requested before the frame, yet the object still gets its full set of steps. Its destruction
  // comes after the after-frame steps and ahead of drawing.
  engine.Destroy(steps.GetSceneObject());
  engine.RunFrame(0.02);
  EXPECT_EQ(order, (std::vector<std::string>{"first", "physics", "simulate", "physics-waits", "input", "frame",
                                             "frame-waits", "after", "destroy", "draw", "end"}));
}

TEST(EngineTimeTest, SteadyFrameAllocatesNothing) {
  Engine engine;
  for (int i = 0; i < 100; ++i)
    engine.CreateObject(fmt::format("o{}", i)).AddComponent<StepCounter>().physicsTimes.reserve(1000);
  // Warm-up fills the capacities the loop reuses.
  for (int i = 0; i < 3; ++i) engine.RunFrame(1.0 / 60.0);
  struct Idle : Component {};
  SceneObject& idle = engine.CreateObject("idle");
  idle.AddComponent<Idle>();
  for (auto* root : engine.Roots()) {
    if (auto* counter = root->GetSceneObject().GetComponent<StepCounter>()) {
      // The counters' own vectors must not grow while allocations are counted; the test's hundred
      // or so entries fit well within 1000.
      counter->physicsTimes.reserve(1000);
      counter->frameTimes.reserve(1000);
    }
  }
  // An unmeasured frame, so that growth caused by the new idle object is not counted.
  engine.RunFrame(1.0 / 60.0);
  testsupport::AllocationScope scope;
  for (int i = 0; i < 100; ++i) engine.RunFrame(1.0 / 60.0);
  EXPECT_EQ(scope.Count(), 0u);
}

TEST(EngineTimeTest, RunForWithNoTimeRunsNoFrames) {
  Engine engine;
  // Converting -1e300 or NaN to an integer frame count would be undefined behaviour, and NaN
  // compares false with any bound, so both are tried along with zero.
  for (double seconds : {0.0, -1.0, -1e300, std::nan("")}) engine.RunFor(seconds);
  EXPECT_EQ(engine.FrameCount(), 0u);
}

TEST(EngineTimeTest, TogglingAComponentWhilePausedAllocatesNothing) {
  // With time stopped no physics step runs; switching a physics-stepped component off and on must not pile up
  // slots in the physics list.
  struct Stepper : Component {
    void OnPhysicsStep() override {}
  };
  struct Toggler : Component {
    Component* other = nullptr;
    void OnFrame() override { other->SetEnabled(!other->Enabled()); }
  };
  Engine engine;
  engine.SetTimeScale(0.0);
  SceneObject& object = engine.CreateObject("o");
  Stepper& stepper = object.AddComponent<Stepper>();
  object.AddComponent<Toggler>().other = &stepper;
  for (int i = 0; i < 10; ++i) engine.RunFrame(1.0 / 60.0);
  testsupport::AllocationScope scope;
  // The component flips once per frame, 1000 times off and 1000 times on. A slot left behind by
  // each round would force the list to grow and show up in the count.
  for (int i = 0; i < 2000; ++i) engine.RunFrame(1.0 / 60.0);
  EXPECT_EQ(scope.Count(), 0u);
}

}  // namespace
}  // namespace engine
