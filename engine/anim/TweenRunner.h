#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Event.h"

namespace engine {

class TweenSequence;

// Advances the playing tween sequences of one engine once per frame, after the frame steps (Phase::AfterFrameSteps),
// by the scaled frame time. It keeps every active sequence, paused ones included, from Play to Stop or the end. A
// sequence played or resumed during a frame is first advanced in the next one. Stepping allocates nothing.
class TweenRunner final : public EngineSystem {
 public:
  explicit TweenRunner(Engine& engine);
  // Sequences still registered are let go: they stay where they are and are advanced no more.
  ~TweenRunner() override;
  TweenRunner(const TweenRunner&) = delete;
  TweenRunner& operator=(const TweenRunner&) = delete;

  // Active sequences: playing or paused.
  std::size_t ActiveCount() const { return active_; }
  // Room for this many sequences, so starting them allocates nothing.
  void Reserve(std::size_t sequences) { sequences_.reserve(sequences); }
  Engine& GetEngine() const { return engine_; }

 private:
  friend class TweenSequence;

  void Add(TweenSequence& sequence);
  void Remove(TweenSequence& sequence);
  void Step();

  Engine& engine_;
  std::vector<TweenSequence*> sequences_;  // nullptr: a slot freed while stepping, closed up after
  std::size_t active_ = 0;
  bool stepping_ = false;
  bool holes_ = false;
  SubscriptionToken hook_{};
};

}  // namespace engine
