#pragma once

// How the engine runs lifecycle steps, shared by its sources (not for use outside engine/core): one step with its
// error reported, a batch of steps that keeps the first error a handler lets out until the batch's work is done.
#include <exception>
#include <utility>

#include "engine/core/Engine.h"

namespace engine {

namespace detail {

// Steps that keep queueing new first-frame steps or destructions give up after this many rounds in one frame.
constexpr int kMaxStepRounds = 64;

// Puts engine state back however the scope is left.
template <class F>
struct ScopeExit {
  F undo;
  ~ScopeExit() { undo(); }
};
template <class F>
ScopeExit(F) -> ScopeExit<F>;

}  // namespace detail

// While a batch is open, an error that the handler lets out of one of the batch's own steps is kept and the work
// goes on; Finish, at the end of the work, passes the first one on. A batch opened inside another at the same step
// depth joins it. While the stack is already unwinding for another error, the kept error is dropped: it has been
// reported, and a second one cannot pass.
class Engine::StepBatch {
 public:
  explicit StepBatch(Engine& engine)
      : engine_(engine), joined_(engine.batchDepth_ == engine.stepDepth_), outerDepth_(engine.batchDepth_) {
    if (joined_) return;
    outerError_ = std::exchange(engine_.batchError_, nullptr);
    engine_.batchDepth_ = engine_.stepDepth_;
  }
  // Left by another error: what this batch kept is dropped.
  ~StepBatch() {
    if (joined_) return;
    engine_.batchError_ = std::move(outerError_);
    engine_.batchDepth_ = outerDepth_;
  }
  StepBatch(const StepBatch&) = delete;
  StepBatch& operator=(const StepBatch&) = delete;

  void Finish() {
    if (joined_ || !engine_.batchError_) return;
    std::exception_ptr error = std::exchange(engine_.batchError_, nullptr);
    if (std::uncaught_exceptions() == 0) std::rethrow_exception(error);
  }

 private:
  Engine& engine_;
  bool joined_;
  int outerDepth_;
  std::exception_ptr outerError_;
};

template <class F>
void Engine::RunStep(Component& component, F&& step) {
  ++stepDepth_;
  runningSteps_.push_back(&component);
  detail::ScopeExit done{[this] {
    runningSteps_.pop_back();
    --stepDepth_;
  }};
  try {
    step();
  } catch (...) {
    ReportStepError(component);
  }
}

}  // namespace engine
