#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/platform/HapticService.h"
#include "engine/platform/RecordingHapticService.h"
#include "game/ui/HapticManager.h"

namespace game {
namespace {

using engine::Engine;

// A recording service installed over the headless one, and an engine whose virtual clock the test moves on.
class HapticManagerTest : public testing::Test {
 protected:
  HapticManagerTest() {
    engine::HapticService::Install(&haptics);
    HapticManager::SetEnabled(true);
  }
  ~HapticManagerTest() override {
    engine::HapticService::Install(nullptr);
    HapticManager::SetEnabled(true);
  }

  // Runs one frame up to `ms` of real time since the engine started (none if it is there already), then asks for
  // the race-start tap; true when it played.
  bool CallAt(int ms) {
    const double target = ms / 1000.0;
    if (target > engine->RealtimeSinceStartup()) engine->RunFrame(target - engine->RealtimeSinceStartup());
    const std::size_t before = haptics.Played().size();
    HapticManager::OnGameStart();
    return haptics.Played().size() > before;
  }

  engine::RecordingHapticService haptics;
  std::unique_ptr<Engine> engine = std::make_unique<Engine>();
};

struct SpacingCase {
  const char* label;
  std::vector<int> calls;  // ms of real time since the engine started
  std::vector<int> taps;   // the calls that played
};

class HapticSpacingTest : public HapticManagerTest, public testing::WithParamInterface<SpacingCase> {};

TEST_P(HapticSpacingTest, TapsAtLeast20MillisecondsApartCountingFromTheLastTap) {
  std::vector<int> taps;
  for (int ms : GetParam().calls) {
    if (CallAt(ms)) taps.push_back(ms);
  }
  EXPECT_EQ(taps, GetParam().taps);
  for (engine::HapticTap tap : haptics.Played()) EXPECT_EQ(tap, engine::HapticTap::Selection);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HapticSpacingTest,
    testing::Values(SpacingCase{"FirstUseTapsAtOnce", {700}, {700}}, SpacingCase{"TwoInOneFrame", {0, 0}, {0}},
                    SpacingCase{"WithinTheInterval", {0, 19}, {0}},
                    SpacingCase{"AtExactlyTheInterval", {0, 20}, {0, 20}},
                    // Frames of 5 ms: refused calls leave the slot where it was, so the stream taps every 20 ms.
                    SpacingCase{"SteadyStream", {0, 5, 10, 15, 20, 25, 30, 35, 40, 45}, {0, 20, 40}},
                    SpacingCase{"CountsFromTheLastTapNotTheLastCall", {0, 100, 119, 121, 140}, {0, 100, 121}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(HapticManagerTest, SwitchedOffItPlaysNothingButTheSpacingGoesOn) {
  HapticManager::SetEnabled(false);
  EXPECT_FALSE(haptics.Enabled()) << "Enabled is the service's own flag";
  EXPECT_FALSE(CallAt(0));
  haptics.SetEnabled(true);
  EXPECT_TRUE(HapticManager::Enabled());
  EXPECT_FALSE(CallAt(10)) << "the call made while switched off took the slot";
  EXPECT_TRUE(CallAt(20));
  EXPECT_EQ(haptics.Played().size(), 1u);
}

TEST_F(HapticManagerTest, EachEngineIsANewClock) {
  EXPECT_TRUE(CallAt(5000));
  EXPECT_FALSE(CallAt(5010));
  engine.reset();
  engine = std::make_unique<Engine>();  // its real time starts again at 0
  EXPECT_TRUE(CallAt(0)) << "a moment on the old engine's clock does not hold the new one back";
  EXPECT_FALSE(CallAt(10));
  EXPECT_TRUE(CallAt(20));
}

}  // namespace
}  // namespace game
