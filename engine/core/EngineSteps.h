#pragma once

// How the engine runs lifecycle steps, shared by its sources (not for use outside engine/core): one step with its
// error reported, a batch of steps that keeps the first error a handler lets out until the batch's work is done.
#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <typeinfo>
#include <unordered_map>
#include <utility>

#include "engine/core/BlockAllocator.h"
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

// The steps each component class leaves at their empty defaults, learnt from the first of its instances to reach
// them: the steps of one class are the same for all its instances, so later ones never enter those step lists.
// Keyed by the class's type_info, with a small direct-mapped cache in front, as every switch-on asks.
class UnusedStepsByClass {
 public:
  std::uint8_t Find(const std::type_info& type) {
    Entry& entry = cache_[Slot(type)];
    if (entry.type != &type) {
      const auto it = all_.find(&type);
      entry = {&type, it == all_.end() ? std::uint8_t{0} : it->second};
    }
    return entry.unused;
  }
  void Add(const std::type_info& type, std::uint8_t unused) {
    std::uint8_t& known = all_[&type];
    known |= unused;
    cache_[Slot(type)] = {&type, known};
  }

 private:
  struct Entry {
    const std::type_info* type = nullptr;
    std::uint8_t unused = 0;
  };
  static std::size_t Slot(const std::type_info& type) {
    return (reinterpret_cast<std::uintptr_t>(&type) >> 4) % kSlots;
  }
  static constexpr std::size_t kSlots = 64;
  std::array<Entry, kSlots> cache_{};
  // Nodes from kept blocks: a class is learnt at its first instance's step, which may come in the middle of a race.
  std::unordered_map<const std::type_info*, std::uint8_t, std::hash<const std::type_info*>,
                     std::equal_to<const std::type_info*>,
                     BlockAllocator<std::pair<const std::type_info* const, std::uint8_t>>>
      all_;
};

// The one table, shared by every engine.
UnusedStepsByClass& UnusedSteps();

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
