/*
 * Runs a list of tweens against one clock that counts seconds within the current repetition. Play
 * registers the sequence with the current engine's runner, which calls Advance each frame; Advance
 * poses the current step, walks over any steps that have ended and detaches when the loops are
 * done or an object is gone. The state only moves forward from Built, apart from switching between
 * Playing and Paused, so steps and loop count are fixed once played.
 */
#include "engine/anim/TweenSequence.h"

#include <fmt/format.h>

#include "engine/anim/TweenRunner.h"
#include "engine/core/Engine.h"
#include "engine/core/Errors.h"

namespace engine {

TweenSequence::TweenSequence() = default;

TweenSequence::~TweenSequence() { Detach(); }

TweenSequence& TweenSequence::Append(Tween step) {
  if (state_ != State::Built) throw InvalidOperationError("TweenSequence::Append(): the sequence has been played");
  cycle_ += step.Duration();
  steps_.push_back(step);
  return *this;
}

TweenSequence& TweenSequence::SetLoops(int loops) {
  if (state_ != State::Built) throw InvalidOperationError("TweenSequence::SetLoops(): the sequence has been played");
  // -1 is let through as endless; 0 and -2 are refused.
  if (loops < 1 && loops != kEndless) {
    throw InvalidOperationError(fmt::format("TweenSequence::SetLoops(): {} is neither >= 1 nor endless (-1)", loops));
  }
  loops_ = loops;
  return *this;
}

void TweenSequence::Play() {
  if (state_ != State::Built) throw InvalidOperationError("TweenSequence::Play(): the sequence has been played");
  Engine& engine = Engine::Current();
  engine.GetSystem<TweenRunner>().Add(*this);
  state_ = State::Playing;
  resumedInFrame_ = engine.FrameCount();
}

void TweenSequence::Pause() {
  if (state_ == State::Playing) state_ = State::Paused;
}

void TweenSequence::Resume() {
  if (state_ != State::Paused) return;
  state_ = State::Playing;
  // A sequence can outlive its runner while paused, and then there is no frame to note.
  if (runner_) resumedInFrame_ = runner_->GetEngine().FrameCount();
}

void TweenSequence::Stop() {
  if (!IsActive()) return;
  state_ = State::Stopped;
  Detach();
}

void TweenSequence::Detach() {
  // Remove clears runner_, so detaching again, as the destructor does after Stop, has no effect.
  if (runner_) runner_->Remove(*this);
}

bool TweenSequence::BeginCurrent() {
  if (begun_) return true;
  // Cleared again whenever a step ends, so Begin runs once per repetition and can notice a
  // destroyed object each time.
  begun_ = true;
  return steps_[index_].Begin();
}

void TweenSequence::Advance(double seconds) {
  if (state_ != State::Playing || !(seconds > 0.0)) return;
  // With no steps there is nothing to index below, so the first advance completes it at once.
  if (steps_.empty()) {
    state_ = State::Complete;
    Detach();
    return;
  }
  time_ += seconds;
  // One call may cross several steps or repetitions. With steps of 1 s and 0.5 s on two loops,
  // Advance(1.75) ends both, carries 0.25 s over and poses the first step at a quarter.
  for (;;) {
    if (!BeginCurrent()) {
      Stop();
      return;
    }
    Tween& step = steps_[index_];
    const double end = stepStart_ + step.Duration();
    // A zero-length step has its end at its start, which time_ has already reached, so the
    // division below never sees a zero duration.
    if (time_ < end) {
      if (!step.Apply(static_cast<float>((time_ - stepStart_) / step.Duration()))) Stop();
      return;
    }
    if (!step.Apply(1.0f)) {
      Stop();
      return;
    }
    stepStart_ = end;
    begun_ = false;
    if (++index_ < steps_.size()) continue;
    // One repetition done: the time past its end carries into the next.
    ++completedLoops_;
    index_ = 0;
    stepStart_ = 0;
    time_ -= cycle_;
    if (loops_ != kEndless && completedLoops_ >= loops_) {
      // The surplus is dropped, so Elapsed() reads as one full cycle after completion.
      time_ = cycle_;
      state_ = State::Complete;
      Detach();
      return;
    }
    // A repetition of no length would repeat for ever within this call: it has been posed once, that is all.
    if (!(cycle_ > 0.0)) {
      time_ = 0;
      return;
    }
  }
}

}  // namespace engine
