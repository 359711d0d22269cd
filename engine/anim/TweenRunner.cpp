/*
 * Keeps a flat list of sequence pointers and walks it once per frame from an engine phase hook.
 * Each sequence stores its own slot, so Remove needs no search, and every change to the list has
 * to keep slot_ in step. The runner does not own the sequences: either side may go first, and each
 * clears the link to the other.
 */
#include "engine/anim/TweenRunner.h"

#include <algorithm>

#include "engine/anim/TweenSequence.h"

namespace engine {

TweenRunner::TweenRunner(Engine& engine) : engine_(engine) {
  hook_ = engine_.AddPhaseHook(Engine::Phase::AfterFrameSteps, [this] { Step(); });
}

TweenRunner::~TweenRunner() {
  // The hook holds this, so it goes first; clearing runner_ then keeps a later Stop or destructor
  // of a sequence from calling into a dead runner.
  engine_.RemovePhaseHook(Engine::Phase::AfterFrameSteps, hook_);
  for (TweenSequence* sequence : sequences_) {
    if (sequence) sequence->runner_ = nullptr;
  }
}

void TweenRunner::Add(TweenSequence& sequence) {
  sequence.runner_ = this;
  sequence.slot_ = sequences_.size();
  sequences_.push_back(&sequence);
  ++active_;
}

void TweenRunner::Remove(TweenSequence& sequence) {
  sequences_[sequence.slot_] = nullptr;
  sequence.runner_ = nullptr;
  --active_;
  // Step is walking the list by index here, so moving the last entry forward could make it miss
  // its turn.
  if (stepping_) {
    holes_ = true;
    return;
  }
  // Close the slot with the last one.
  TweenSequence* last = sequences_.back();
  sequences_.pop_back();
  if (last && last != &sequence) {
    // With A, B, C in slots 0, 1, 2, removing A puts C in slot 0 and leaves C, B.
    last->slot_ = sequence.slot_;
    sequences_[sequence.slot_] = last;
  }
}

void TweenRunner::Step() {
  const double dt = engine_.DeltaTime();
  const std::uint64_t frame = engine_.FrameCount();
  stepping_ = true;
  // Advancing never adds a sequence (no tween runs game code), so the list does not grow under the walk.
  for (std::size_t i = 0; i < sequences_.size(); ++i) {
    TweenSequence* sequence = sequences_[i];
    if (sequence && sequence->IsPlaying() && sequence->resumedInFrame_ != frame) sequence->Advance(dt);
  }
  stepping_ = false;
  if (holes_) {
    holes_ = false;
    sequences_.erase(std::remove(sequences_.begin(), sequences_.end(), nullptr), sequences_.end());
    // Closing the holes shifts later entries down, so their stored slots are renumbered before the
    // next Remove uses them.
    for (std::size_t i = 0; i < sequences_.size(); ++i) sequences_[i]->slot_ = i;
  }
}

}  // namespace engine
