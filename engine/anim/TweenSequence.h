#pragma once

#include <cstdint>
#include <vector>

#include "engine/anim/Tween.h"

namespace engine {

class TweenRunner;

// Tweens played one after another, the whole repeated a number of times or without end; each repetition starts
// again at its first step. Build it with Append, then Play.
//
// Timing: a sequence played during frame N advances from frame N + 1 on, by each frame's scaled time, after the
// frame steps (TweenRunner). Its clock is kept in double-precision seconds and a step that ends puts its object
// exactly on its target, carrying the time left over into the next step, so a loop neither drifts nor loses time
// over thousands of cycles. Pause keeps its place, Resume goes on from it, Stop ends it where it stands: nothing
// jumps to an end. A step whose object has been destroyed stops the sequence.
//
// Not copyable or movable: the runner keeps its address while it plays. Advancing allocates nothing.
class TweenSequence {
 public:
  static constexpr int kEndless = -1;

  TweenSequence();
  ~TweenSequence();
  TweenSequence(const TweenSequence&) = delete;
  TweenSequence& operator=(const TweenSequence&) = delete;

  // InvalidOperationError once played.
  TweenSequence& Append(Tween step);
  TweenSequence& AppendInterval(float seconds) { return Append(Tween::Idle(seconds)); }
  // Times the whole runs, >= 1, or kEndless (default 1). InvalidOperationError for others or once played.
  TweenSequence& SetLoops(int loops);

  // Starts from the first step on the current engine's runner. InvalidOperationError when played before.
  void Play();
  // Both do nothing unless the sequence is active.
  void Pause();
  void Resume();
  // Ends it where it stands; it cannot be played again.
  void Stop();

  // Played, not stopped and not finished.
  bool IsActive() const { return state_ == State::Playing || state_ == State::Paused; }
  bool IsPlaying() const { return state_ == State::Playing; }
  // Ran all its loops.
  bool IsComplete() const { return state_ == State::Complete; }
  // Seconds into the current repetition.
  double Elapsed() const { return time_; }
  int CompletedLoops() const { return completedLoops_; }
  double CycleDuration() const { return cycle_; }
  const std::vector<Tween>& Steps() const { return steps_; }

  // Moves the clock on by `seconds` (<= 0: nothing), posing the objects. The runner calls it; tests may too.
  void Advance(double seconds);

 private:
  friend class TweenRunner;
  enum class State : std::uint8_t { Built, Playing, Paused, Stopped, Complete };

  void Detach();
  // Begins the current step once; false when its object is gone.
  bool BeginCurrent();

  std::vector<Tween> steps_;
  int loops_ = 1;
  int completedLoops_ = 0;
  double cycle_ = 0;      // s; sum of the step durations
  double time_ = 0;       // s into the current repetition
  double stepStart_ = 0;  // s into the repetition at which the current step began
  std::size_t index_ = 0;
  bool begun_ = false;  // the current step has begun in this repetition
  State state_ = State::Built;
  TweenRunner* runner_ = nullptr;
  std::size_t slot_ = 0;              // place in the runner's list
  std::uint64_t resumedInFrame_ = 0;  // the frame of the last Play or Resume: not advanced in it
};

}  // namespace engine
