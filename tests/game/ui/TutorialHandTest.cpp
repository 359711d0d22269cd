#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "game/ui/TutorialHand.h"

namespace game {
namespace {

// A hand at (10, 20, 0) swinging 100 units with a period of 1 s, in frames of a quarter second.
class TutorialHandTest : public testing::Test {
 protected:
  static constexpr double kFrame = 0.25;  // s

  TutorialHandTest() {
    object.GetTransform().SetLocalPosition({10, 20, 0});
    hand = &object.AddComponent<TutorialHand>();
    hand->movementSize = 100;
    hand->period = 1;
  }
  // The hand's x after each of `count` frames.
  std::vector<float> Frames(int count) {
    std::vector<float> xs;
    for (int i = 0; i < count; ++i) {
      engine.RunFrame(kFrame);
      const glm::vec3 at = object.GetTransform().LocalPosition();
      EXPECT_EQ(at.y, 20.0f);
      xs.push_back(std::round(at.x * 1000.0f) / 1000.0f);
    }
    return xs;
  }

  engine::Engine engine;
  engine::SceneObject& object = engine.CreateObject("Hand");
  TutorialHand* hand = nullptr;
};

TEST_F(TutorialHandTest, SwingsOutToOneSideAndBackEachPeriodAndRestartsAtTheCentreWhenSwitchedOnAgain) {
  // Switched on at time 0; the first frame runs at 0.25 s.
  EXPECT_EQ(Frames(4), (std::vector<float>{80.711f, 110, 80.711f, 10}));
  object.SetActive(false);
  engine.RunFrame(kFrame);
  object.SetActive(true);
  EXPECT_EQ(Frames(2), (std::vector<float>{80.711f, 110})) << "the swing starts again from the centre";
}

}  // namespace
}  // namespace game
