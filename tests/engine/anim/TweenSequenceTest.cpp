/*
 * Builds sequences of moves, turns and pauses on one object and checks where it stands after an
 * exact amount of time. Time comes in one of two ways: engine frames drive the sequences that are
 * playing through the tween runner, or a test calls the sequence's own advance and runs no frames.
 * The tests also cover looping, pausing, stopping, destroying the moved object, calls that must
 * throw, and allocations in steady play.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/anim/TweenRunner.h"
#include "engine/anim/TweenSequence.h"
#include "engine/core/Engine.h"
#include "engine/core/Errors.h"
#include "engine/core/MathUtils.h"
#include "tests/support/AllocationCounter.h"

namespace engine {
namespace {

// Frames of 1/64 s: every tween time below is a whole number of them, exact in binary.
constexpr double kFrame = 1.0 / 64.0;

class TweenSequenceTest : public ::testing::Test {
 protected:
  void Frames(int count) {
    for (int i = 0; i < count; ++i) engine.RunFrame(kFrame);
  }
  glm::vec3 Position() const { return object.GetTransform().Position(); }

  // Back and forth between the origin and (2, 0, 0), a second each way, pausing `pause` at the far end.
  void BuildShuttle(TweenSequence& sequence, float pause = 0.0f, Ease ease = Ease::InOutQuad) {
    // One cycle lasts 2 s plus the pause. The loop count covers the whole chain of steps, not just
    // the last one appended.
    sequence.Append(Tween::MoveTo(object, {2, 0, 0}, 1.0f, ease));
    if (pause > 0.0f) sequence.AppendInterval(pause);
    sequence.Append(Tween::MoveTo(object, {0, 0, 0}, 1.0f, ease)).SetLoops(TweenSequence::kEndless);
  }

  Engine engine;
  // Initialized from the engine, so it must stay declared after it.
  SceneObject& object = engine.CreateObject("mover");
};

TEST_F(TweenSequenceTest, AnEndlessShuttleIsExactlyAtEachEndAndEasedBetween) {
  TweenSequence sequence;
  BuildShuttle(sequence, 0.5f);
  sequence.Play();
  EXPECT_EQ(engine.GetSystem<TweenRunner>().ActiveCount(), 1u);
  Frames(32);
  EXPECT_EQ(Position(), glm::vec3(1, 0, 0)) << "half way in time is half way with in-out quadratic";
  Frames(16);
  EXPECT_EQ(Position(), glm::vec3(1.75f, 0, 0)) << "0.75 of the way: 1 - 0.5 * 0.5^2";
  struct Moment {
    int frames;  // since the previous row
    glm::vec3 position;
  };
  const Moment moments[] = {
      {16, {2, 0, 0}},  // t = 1: at the far end
      {32, {2, 0, 0}},  // t = 1.5: end of the pause
      {64, {0, 0, 0}},  // t = 2.5: back
      {64, {2, 0, 0}},  // t = 3.5: the second repetition starts again with its first step
  };
  for (const Moment& moment : moments) {
    Frames(moment.frames);
    EXPECT_EQ(Position(), moment.position) << "at " << engine.FrameCount() << " frames";
  }
  // A cycle is 2.5 s with the pause, so at 3.5 s one is complete and the second is 1 s in.
  EXPECT_EQ(sequence.CompletedLoops(), 1);
}

TEST_F(TweenSequenceTest, ThousandsOfCyclesNeitherDriftNorLoseTime) {
  TweenSequence exact;
  BuildShuttle(exact, 0.0f, Ease::Linear);
  exact.Play();
  // Binary steps land on each end exactly, every time.
  for (int cycle = 0; cycle < 2000; ++cycle) {
    // No frames run in this test, so these calls are the only source of time. The 0.75 s step
    // leaves the object three quarters of the way back, at 2 - 1.5 = 0.5.
    exact.Advance(1.0);
    ASSERT_EQ(Position(), glm::vec3(2, 0, 0)) << "cycle " << cycle;
    exact.Advance(0.75);
    ASSERT_EQ(Position(), glm::vec3(0.5f, 0, 0)) << "cycle " << cycle;
    exact.Advance(0.25);
    ASSERT_EQ(Position(), glm::vec3(0, 0, 0)) << "cycle " << cycle;
  }
  EXPECT_EQ(exact.CompletedLoops(), 2000);
  exact.Stop();

  TweenSequence uneven;
  BuildShuttle(uneven, 0.0f, Ease::Linear);
  uneven.Play();
  // 0.1 s is not exact in binary: 20 000 steps are 2000 s, a thousand cycles, give or take rounding of the clock.
  for (int i = 0; i < 20000; ++i) uneven.Advance(0.1);
  EXPECT_NEAR(Position().x, 0.0f, 1e-4f);
  // A clock that ends a hair short of 2000 s has completed 999 loops, one that reaches it 1000.
  // The position is close to 0 either way, hence the range here and the tolerance above.
  EXPECT_GE(uneven.CompletedLoops(), 999);
  EXPECT_LE(uneven.CompletedLoops(), 1000);
  uneven.Advance(0.5);
  EXPECT_NEAR(Position().x, 1.0f, 1e-4f) << "still in phase after a thousand cycles";
}

TEST_F(TweenSequenceTest, PauseKeepsItsPlaceResumeGoesOnAndStopLeavesItWhereItStands) {
  TweenSequence sequence;
  BuildShuttle(sequence, 0.0f, Ease::Linear);
  sequence.Play();
  Frames(16);
  EXPECT_EQ(Position(), glm::vec3(0.5f, 0, 0));
  sequence.Pause();
  EXPECT_FALSE(sequence.IsPlaying());
  // A paused sequence stays active though it isn't playing; stopping ends both.
  EXPECT_TRUE(sequence.IsActive());
  Frames(100);
  EXPECT_EQ(Position(), glm::vec3(0.5f, 0, 0)) << "paused";
  sequence.Resume();
  Frames(16);
  EXPECT_EQ(Position(), glm::vec3(1.0f, 0, 0)) << "went on from where it paused";
  sequence.Stop();
  Frames(16);
  EXPECT_EQ(Position(), glm::vec3(1.0f, 0, 0)) << "stopped where it stood, not at an end";
  EXPECT_FALSE(sequence.IsActive());
  EXPECT_EQ(engine.GetSystem<TweenRunner>().ActiveCount(), 0u);
  // A stop is final: unlike a paused sequence, a stopped one can't be started again.
  EXPECT_THROW(sequence.Play(), InvalidOperationError);
}

TEST_F(TweenSequenceTest, ASequencePlayedDuringAFrameFirstMovesInTheNext) {
  // Calls Play from inside a frame, which the fixture can't do from outside. It only borrows the
  // sequence, which must outlive the last frame run.
  class Starter : public Component {
   public:
    TweenSequence* sequence = nullptr;

   protected:
    void OnFrame() override {
      // Checked because this runs each frame, and the sequence must not be played again while it
      // is active.
      if (sequence && !sequence->IsActive()) sequence->Play();
    }
  };
  TweenSequence sequence;
  sequence.Append(Tween::MoveTo(object, {1, 0, 0}, 1.0f, Ease::Linear));
  object.AddComponent<Starter>().sequence = &sequence;
  Frames(1);
  EXPECT_EQ(Position(), glm::vec3(0, 0, 0)) << "played in this frame";
  Frames(32);
  EXPECT_EQ(Position(), glm::vec3(0.5f, 0, 0));
  Frames(32);
  EXPECT_EQ(Position(), glm::vec3(1, 0, 0));
  EXPECT_TRUE(sequence.IsComplete()) << "one loop by default";
}

TEST_F(TweenSequenceTest, ATurnTakesItsFacingFromWhereTheObjectStandsWhenItFirstStarts) {
  TweenSequence sequence;
  sequence.AppendInterval(0.5f)
      .Append(Tween::TurnTo(object, {0, 3, 5}, 0.5f, Ease::InOutSine))
      .SetLoops(TweenSequence::kEndless);
  sequence.Play();
  Frames(16);
  object.GetTransform().SetPosition({5, 0, 0});  // moved after the sequence was built, before the turn starts
  // The turn starts at 0.5 s and ends at 1 s, which is frame 64. Seen from (5, 0, 0), the target
  // (0, 3, 5) lies in direction (-5, 3, 5).
  Frames(48);
  const glm::quat facing = LookRotation(glm::vec3(-5, 3, 5));
  EXPECT_NEAR(glm::abs(glm::dot(object.GetTransform().Rotation(), facing)), 1.0f, 1e-6f);
  EXPECT_NEAR(object.GetTransform().Right().y, 0.0f, 1e-6f) << "world up kept up: no roll";
  // Moved again: the repetition replays the same turn rather than aiming anew.
  object.GetTransform().SetPosition({-9, 0, 0});
  object.GetTransform().SetRotation(glm::quat(1, 0, 0, 0));
  // One whole 1 s cycle. With the rotation reset above, the facing can only match if the turn was
  // played again.
  Frames(64);
  EXPECT_NEAR(glm::abs(glm::dot(object.GetTransform().Rotation(), facing)), 1.0f, 1e-6f);
}

TEST_F(TweenSequenceTest, ATweenWhoseObjectIsDestroyedStopsItsSequence) {
  TweenSequence sequence;
  BuildShuttle(sequence);
  sequence.Play();
  Frames(4);
  // From here on the fixture's object reference is dangling, so nothing below may ask for its
  // position.
  engine.DestroyImmediate(object);
  Frames(1);
  EXPECT_FALSE(sequence.IsActive());
  EXPECT_EQ(engine.GetSystem<TweenRunner>().ActiveCount(), 0u);
}

TEST_F(TweenSequenceTest, LoopsAreChecked) {
  TweenSequence sequence;
  EXPECT_THROW(sequence.SetLoops(0), InvalidOperationError);
  EXPECT_THROW(sequence.SetLoops(-2), InvalidOperationError);
  sequence.SetLoops(2).AppendInterval(1.0f).Play();
  // Once playing, a sequence takes no more steps.
  EXPECT_THROW(sequence.AppendInterval(1.0f), InvalidOperationError);
  // Two loops of 1 s: at 1.5 s the second is under way, at 2 s all is done.
  sequence.Advance(1.5);
  EXPECT_TRUE(sequence.IsPlaying());
  sequence.Advance(0.5);
  EXPECT_TRUE(sequence.IsComplete());
}

TEST_F(TweenSequenceTest, SteadyFramesAllocateNothing) {
  TweenSequence first, second;
  BuildShuttle(first, 0.25f);
  second.Append(Tween::TurnTo(object, {1, 0, 1}, 0.5f)).AppendInterval(0.5f).SetLoops(TweenSequence::kEndless);
  first.Play();
  second.Play();
  // A few frames first, so that what the steps do on starting isn't counted.
  Frames(4);
  testsupport::AllocationScope scope;
  // 300 frames are about 4.7 s, enough for both sequences to start over several times while
  // allocations are counted.
  Frames(300);
  first.Pause();
  Frames(2);
  first.Resume();
  Frames(2);
  EXPECT_EQ(scope.Count(), 0u);
}

}  // namespace
}  // namespace engine
