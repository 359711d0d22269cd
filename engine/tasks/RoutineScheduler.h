#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/BlockAllocator.h"
#include "engine/core/Engine.h"
#include "engine/core/Ref.h"
#include "engine/tasks/Routine.h"

namespace engine {

// Resumes the routines of one engine at the moments of the frame that their waits name: physics-step waits after
// each physics step, next-frame and time waits after the frame steps, end-of-frame waits after drawing. A wait never
// completes in the frame that started it, except an end-of-frame wait started during a frame (that frame's end) and
// a physics-step wait started inside a physics step (that step's end).
//
// A routine ends when its body returns or throws (the error is reported with its owner), when it is stopped, when
// its owner's object stops being active in the hierarchy and when its owner is destroyed; disabling only the owner
// component does not end it. Both happen before the owner's switch-off step, so a routine started from there, from
// the owner's destruction step or by anything else while the owner goes is refused: no routine outlives its owner.
// An ended routine's frame is destroyed, so its locals' destructors run. Frames still suspended when the engine
// shuts down are destroyed with it.
class RoutineScheduler final : public EngineSystem {
 public:
  explicit RoutineScheduler(Engine& engine);
  ~RoutineScheduler() override;
  RoutineScheduler(const RoutineScheduler&) = delete;
  RoutineScheduler& operator=(const RoutineScheduler&) = delete;

  // Runs the routine up to its first wait before returning. InvalidOperationError when the owner cannot own one
  // (CanStart) or the routine is empty.
  RoutineHandle Start(Component& owner, Routine routine);
  // The owner's object is active in the hierarchy and the owner is not being destroyed.
  static bool CanStart(const Component& owner);
  // Unknown or ended routines are ignored. A routine that stops itself ends at its next wait.
  void Stop(RoutineHandle routine);
  void StopAll(const Component& owner);
  bool IsRunning(RoutineHandle routine) const;

  std::size_t RoutineCount() const { return live_; }
  std::size_t RoutineCount(const Component& owner) const;
  // Room for this many routines without growing, so steady frames allocate nothing.
  void Reserve(std::size_t routines);

  void OnComponentStopped(Component& component) override;

 private:
  enum class State : std::uint8_t { Free, Running, Waiting };
  static constexpr std::size_t kKinds = 5;

  struct Slot {
    Routine::Handle handle;
    Ref<Component> owner;
    std::uint64_t ownerId = 0;  // the owner's InstanceId, never reused
    std::uint64_t due = 0;      // the frame (or physics step) from which the wait may complete
    double start = 0;           // s; the clock reading when a time wait began
    float seconds = 0;
    WaitInstruction::Kind kind = WaitInstruction::Kind::NextFrame;
    State state = State::Free;
    bool stopRequested = false;
    std::uint32_t generation = 0;
  };

  void Step(std::uint32_t index);
  void File(Slot& slot, const WaitInstruction& instruction);
  void Release(std::uint32_t index);
  void StopSlot(std::uint32_t index);
  template <class Ready>
  void ResumeWhere(WaitInstruction::Kind kind, Ready ready);
  void ResumeFrameWaits();

  Engine& engine_;
  std::vector<Slot> slots_;
  std::vector<std::uint32_t> free_;
  // Routines per owner's InstanceId; nodes from kept blocks, as owners come and go in steady frames.
  std::unordered_map<std::uint64_t, std::uint32_t, std::hash<std::uint64_t>, std::equal_to<std::uint64_t>,
                     BlockAllocator<std::pair<const std::uint64_t, std::uint32_t>>>
      owners_;
  std::array<std::size_t, kKinds> waiting_{};  // suspended routines per kind
  std::size_t live_ = 0;
  std::uint64_t physicsSteps_ = 0;   // physics steps finished, counting the one being finished
  std::uint64_t endOfFrameRan_ = 0;  // the last frame whose end-of-frame waits were resumed
  SubscriptionToken physicsHook_ = 0, frameHook_ = 0, endOfFrameHook_ = 0;
};

// Shorthands on the owner's engine.
RoutineHandle StartRoutine(Component& owner, Routine routine);
void StopRoutine(Component& owner, RoutineHandle routine);
void StopAllRoutines(Component& owner);

}  // namespace engine
