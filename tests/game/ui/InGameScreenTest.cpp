/*
 * Steps an engine in quarter-second frames and checks the opacity of the in-game screen's tutorial
 * hint after each one, from Show through the delay and the linear fade down to 0. Each fade is a
 * routine that the scheduler counts for the screen, so the tests look at the opacity and at the
 * number of running fades together. They cover restarting, hiding, a second fade beside the first,
 * an inactive parent and a stopped game time.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Errors.h"
#include "engine/tasks/RoutineScheduler.h"
#include "engine/ui/CanvasGroup.h"
#include "game/ui/InGameScreen.h"
#include "tests/support/ReportCapture.h"

namespace game {
namespace {

using engine::Engine;
using Alphas = std::vector<float>;

// An in-game screen on a canvas, hidden as the scene starts it. Frames of a quarter second, so every time and
// opacity below is exact in binary.
class InGameScreenTest : public testing::Test {
 protected:
  static constexpr double kFrame = 0.25;  // s

  InGameScreenTest() {
    engine::SceneObject& object = engine.CreateObject("InGame", &canvas.GetTransform());
    object.SetActive(false);
    screen = &object.AddComponent<InGameScreen>();
    engine.RunFrame(kFrame);
  }

  // The hint's opacity after each of `count` frames.
  Alphas Frames(int count) {
    Alphas alphas;
    for (int i = 0; i < count; ++i) {
      engine.RunFrame(kFrame);
      alphas.push_back(screen->TutorialAlpha());
    }
    return alphas;
  }
  // Counts the routines the scheduler holds for this screen, which tells a stopped or finished
  // fade from one that is still waiting out its delay.
  std::size_t Fades() const { return engine.FindSystem<engine::RoutineScheduler>()->RoutineCount(*screen); }

  // Declared before the engine, so it is destroyed after it and still stands while the engine is
  // torn down.
  testsupport::ReportCapture reports;
  Engine engine;
  engine::SceneObject& canvas = engine.CreateObject("Canvas");
  InGameScreen* screen = nullptr;
};

struct FadeCase {
  const char* label;
  float delay;     // s
  float duration;  // s
  Alphas alphas;   // after each frame following Show
};

void PrintTo(const FadeCase& c, std::ostream* os) { *os << c.label; }

class InGameScreenFadeTest : public InGameScreenTest, public testing::WithParamInterface<FadeCase> {};

// With delay 1 and duration 1, frames 1 to 3 wait, frame 4 (at 1 s) sets 1, and frames 5 to 8 give
// 0.75, 0.5, 0.25 and 0. A duration of 0 or less skips the step at 1: with a delay of 0.5 the
// second frame already gives 0.
TEST_P(InGameScreenFadeTest, TheHintStaysForTheDelayThenFadesLinearlyToNothing) {
  const FadeCase& c = GetParam();
  screen->tutorialFadeDelay = c.delay;
  screen->tutorialFadeDuration = c.duration;
  screen->Show();
  EXPECT_TRUE(screen->GetSceneObject().ActiveSelf());
  EXPECT_EQ(screen->TutorialAlpha(), 1.0f);
  // The list's length sets how many frames run. The second 0 at its end shows that the value holds
  // once the fade is over.
  EXPECT_EQ(Frames(static_cast<int>(c.alphas.size())), c.alphas);
  EXPECT_EQ(Fades(), 0u) << "the fade ends at 0";
  EXPECT_TRUE(reports.lines.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, InGameScreenFadeTest,
                         testing::Values(
                             // The first step after the delay sets 1, then one quarter less per frame.
                             FadeCase{"Defaults", 1, 1, {1, 1, 1, 1, 0.75f, 0.5f, 0.25f, 0, 0}},
                             FadeCase{"NoDelay", 0, 0.5f, {1, 0.5f, 0, 0}}, FadeCase{"NoDuration", 0.5f, 0, {1, 0, 0}},
                             FadeCase{"NegativeDuration", 0.25f, -1, {0, 0}}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(InGameScreenTest, ShowingAgainRestartsTheHintAndHidingStopsTheFade) {
  screen->Show();
  ASSERT_EQ(Frames(6).back(), 0.5f);

  screen->Show();
  EXPECT_EQ(screen->TutorialAlpha(), 1.0f);
  EXPECT_EQ(Fades(), 1u) << "the earlier fade was stopped";
  EXPECT_EQ(Frames(6), (Alphas{1, 1, 1, 1, 0.75f, 0.5f})) << "a fresh delay";

  screen->Hide();
  EXPECT_FALSE(screen->GetSceneObject().ActiveSelf());
  EXPECT_EQ(Fades(), 0u);
  // Hide leaves the opacity where the fade had brought it; a fade still running would give 0.25 in
  // the next frame.
  EXPECT_EQ(Frames(4), (Alphas{0.5f, 0.5f, 0.5f, 0.5f}));

  screen->Show();
  EXPECT_EQ(screen->TutorialAlpha(), 1.0f);
  EXPECT_TRUE(reports.lines.empty());
}

TEST_F(InGameScreenTest, HideTutorialStartsAnotherFadeBesideTheRunningOne) {
  // 100 s are 400 frames, so Show's own fade cannot touch the opacity in the five frames below.
  screen->tutorialFadeDelay = 100;
  screen->Show();
  screen->HideTutorial(0.25f);
  EXPECT_EQ(Fades(), 2u);
  // The argument is the delay: the first frame, at 0.25 s, sets 1 and the next four take a quarter
  // each.
  EXPECT_EQ(Frames(5), (Alphas{1, 0.75f, 0.5f, 0.25f, 0}));
  EXPECT_EQ(Fades(), 1u) << "the fade of Show still waits for its delay";
}

TEST_F(InGameScreenTest, ShowUnderAnInactiveParentShowsTheHintButCannotFade) {
  canvas.SetActive(false);
  // The object's own flag is already set when the error leaves Show, so a caller that catches it
  // is left with an active screen, a full hint and no fade.
  EXPECT_THROW(screen->Show(), engine::InvalidOperationError);
  EXPECT_TRUE(screen->GetSceneObject().ActiveSelf());
  EXPECT_EQ(screen->TutorialAlpha(), 1.0f);
}

}  // namespace
}  // namespace game

namespace game {
namespace {

// The hint's group on the screen takes every opacity of the fade, which runs on game time: at time scale 0 it holds.
TEST_F(InGameScreenTest, TheHintsGroupFollowsTheFadeAndStopsWithGameTime) {
  engine::SceneObject& hint = engine.CreateObject("Hint", &screen->GetTransform());
  engine::CanvasGroup& group = hint.AddComponent<engine::CanvasGroup>();
  screen->tutorial = &group;
  screen->tutorialFadeDelay = 0.5f;
  screen->tutorialFadeDuration = 1;
  screen->Show();
  Alphas groupAlphas;
  Alphas alphas;
  // With a delay of 0.5 s the second frame sets 1 and the third gives 0.75. The two frames at
  // scale 0 repeat 0.75, and the fade then goes on from there with 0.5 instead of jumping ahead.
  for (const double scale : {1.0, 1.0, 1.0, 0.0, 0.0, 1.0, 1.0, 1.0, 1.0}) {
    engine.SetTimeScale(scale);
    engine.RunFrame(kFrame);
    alphas.push_back(screen->TutorialAlpha());
    groupAlphas.push_back(group.Alpha());
  }
  EXPECT_EQ(alphas, (Alphas{1, 1, 0.75f, 0.75f, 0.75f, 0.5f, 0.25f, 0, 0}));
  EXPECT_EQ(groupAlphas, alphas);
}

}  // namespace
}  // namespace game
