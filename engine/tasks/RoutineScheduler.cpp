#include "engine/tasks/RoutineScheduler.h"

#include <fmt/format.h>

#include <exception>
#include <string>
#include <utility>

#include "engine/core/Errors.h"
#include "engine/core/SceneObject.h"

namespace engine {

namespace {

// Routines alive at once before the lists have to grow: a race's waits and animations fit.
constexpr std::size_t kReservedRoutines = 64;

constexpr std::size_t KindIndex(WaitInstruction::Kind kind) { return static_cast<std::size_t>(kind); }

// Seconds arrive in single precision, so the elapsed time is compared in single precision too: 0.1f is reached
// after two frames of 0.05 s, and 120 frames of 1/60 s reach 2 s whatever the rounding of their sum.
bool Elapsed(double now, double start, float seconds) { return static_cast<float>(now - start) >= seconds; }

}  // namespace

RoutineScheduler::RoutineScheduler(Engine& engine) : engine_(engine) {
  Reserve(kReservedRoutines);
  physicsHook_ = engine_.AddPhaseHook(Engine::Phase::AfterPhysicsStep, [this] {
    ++physicsSteps_;
    ResumeWhere(WaitInstruction::Kind::PhysicsStep, [this](const Slot& slot) { return slot.due <= physicsSteps_; });
  });
  frameHook_ = engine_.AddPhaseHook(Engine::Phase::AfterFrameSteps, [this] { ResumeFrameWaits(); });
  endOfFrameHook_ = engine_.AddPhaseHook(Engine::Phase::EndOfFrame, [this] {
    endOfFrameRan_ = engine_.FrameCount();
    ResumeWhere(WaitInstruction::Kind::EndOfFrame, [this](const Slot& slot) { return slot.due <= endOfFrameRan_; });
  });
}

RoutineScheduler::~RoutineScheduler() {
  engine_.RemovePhaseHook(Engine::Phase::AfterPhysicsStep, physicsHook_);
  engine_.RemovePhaseHook(Engine::Phase::AfterFrameSteps, frameHook_);
  engine_.RemovePhaseHook(Engine::Phase::EndOfFrame, endOfFrameHook_);
  for (std::uint32_t i = 0; i < slots_.size(); ++i) {
    if (slots_[i].state != State::Free) Release(i);
  }
}

void RoutineScheduler::Reserve(std::size_t routines) {
  slots_.reserve(routines);
  free_.reserve(slots_.capacity());
  owners_.reserve(routines);
}

RoutineHandle RoutineScheduler::Start(Component& owner, Routine routine) {
  if (!routine.Valid()) {
    throw InvalidOperationError(
        fmt::format("RoutineScheduler::Start(): {}: the routine is empty", owner.OwnerDescription()));
  }
  if (!owner.GetSceneObject().ActiveInHierarchy()) {
    throw InvalidOperationError(
        fmt::format("RoutineScheduler::Start(): {}: a routine cannot start while its object is inactive",
                    owner.OwnerDescription()));
  }
  if (owner.IsBeingDestroyed()) {
    throw InvalidOperationError(
        fmt::format("RoutineScheduler::Start(): {}: a routine cannot start while its owner is being destroyed",
                    owner.OwnerDescription()));
  }
  std::uint32_t index;
  if (!free_.empty()) {
    index = free_.back();
    free_.pop_back();
  } else {
    index = static_cast<std::uint32_t>(slots_.size());
    slots_.emplace_back();
    // Room for every slot to come free, so that ending a routine never allocates.
    if (free_.capacity() < slots_.capacity()) free_.reserve(slots_.capacity());
  }
  Slot& slot = slots_[index];
  slot.handle = routine.Release();
  slot.owner = Ref<Component>(owner);
  slot.ownerId = owner.InstanceId();
  slot.state = State::Running;
  slot.stopRequested = false;
  if (++slot.generation == 0) slot.generation = 1;
  const RoutineHandle handle{index, slot.generation};
  ++owners_[slot.ownerId];
  ++live_;
  Step(index);
  return handle;
}

bool RoutineScheduler::CanStart(const Component& owner) {
  return owner.GetSceneObject().ActiveInHierarchy() && !owner.IsBeingDestroyed();
}

void RoutineScheduler::Step(std::uint32_t index) {
  // First: the resumers have already taken it off the waiting count, so Release must not do it again.
  slots_[index].state = State::Running;
  Routine::Handle handle = slots_[index].handle;
  handle.resume();
  // The body may have started routines, and the list may have moved.
  Slot& slot = slots_[index];
  if (handle.done()) {
    std::exception_ptr error = std::exchange(handle.promise().error, nullptr);
    std::string owner;
    if (error) owner = slot.owner ? slot.owner->OwnerDescription() : std::string("a destroyed component");
    Release(index);
    if (error) ReportUnhandledError(owner, error);
    return;
  }
  if (slot.stopRequested) {
    Release(index);
    return;
  }
  File(slot, handle.promise().pending);
}

void RoutineScheduler::File(Slot& slot, const WaitInstruction& instruction) {
  slot.kind = instruction.kind;
  slot.seconds = instruction.seconds;
  switch (instruction.kind) {
    case WaitInstruction::Kind::NextFrame:
      slot.due = engine_.FrameCount() + 1;
      break;
    case WaitInstruction::Kind::Seconds:
      slot.due = engine_.FrameCount() + 1;
      slot.start = engine_.Time();
      break;
    case WaitInstruction::Kind::RealSeconds:
      slot.due = engine_.FrameCount() + 1;
      slot.start = engine_.RealtimeSinceStartup();
      break;
    case WaitInstruction::Kind::PhysicsStep:
      // Inside a step, before its resumption, physicsSteps_ + 1 is that very step.
      slot.due = physicsSteps_ + 1;
      break;
    case WaitInstruction::Kind::EndOfFrame:
      // This frame's end unless it has passed; not InFrame(), which is off while a scene loads inside a frame.
      slot.due = endOfFrameRan_ != engine_.FrameCount() ? engine_.FrameCount() : engine_.FrameCount() + 1;
      break;
  }
  slot.state = State::Waiting;
  ++waiting_[KindIndex(slot.kind)];
}

template <class Ready>
void RoutineScheduler::ResumeWhere(WaitInstruction::Kind kind, Ready ready) {
  // Routines filed during this walk are due later, so re-reading the size is safe and reaches reused slots too.
  for (std::uint32_t i = 0; i < slots_.size() && waiting_[KindIndex(kind)] != 0; ++i) {
    Slot& slot = slots_[i];
    if (slot.state != State::Waiting || slot.kind != kind || !ready(slot)) continue;
    --waiting_[KindIndex(kind)];
    Step(i);
  }
}

void RoutineScheduler::ResumeFrameWaits() {
  const std::uint64_t frame = engine_.FrameCount();
  const auto waiting = [this](WaitInstruction::Kind kind) { return waiting_[KindIndex(kind)]; };
  if (waiting(WaitInstruction::Kind::NextFrame) + waiting(WaitInstruction::Kind::Seconds) +
          waiting(WaitInstruction::Kind::RealSeconds) ==
      0) {
    return;
  }
  const double time = engine_.Time();
  const double realtime = engine_.RealtimeSinceStartup();
  // One walk for the three kinds keeps the order of resumption the order of the slots.
  for (std::uint32_t i = 0; i < slots_.size(); ++i) {
    Slot& slot = slots_[i];
    if (slot.state != State::Waiting || slot.due > frame) continue;
    bool ready = false;
    switch (slot.kind) {
      case WaitInstruction::Kind::NextFrame:
        ready = true;
        break;
      case WaitInstruction::Kind::Seconds:
        ready = Elapsed(time, slot.start, slot.seconds);
        break;
      case WaitInstruction::Kind::RealSeconds:
        ready = Elapsed(realtime, slot.start, slot.seconds);
        break;
      default:
        break;
    }
    if (!ready) continue;
    --waiting_[KindIndex(slot.kind)];
    Step(i);
  }
}

void RoutineScheduler::Release(std::uint32_t index) {
  Slot& slot = slots_[index];
  if (slot.state == State::Waiting) --waiting_[KindIndex(slot.kind)];
  Routine::Handle handle = std::exchange(slot.handle, {});
  if (auto it = owners_.find(slot.ownerId); it != owners_.end() && --it->second == 0) owners_.erase(it);
  slot.owner.Reset();
  slot.ownerId = 0;
  slot.state = State::Free;
  slot.stopRequested = false;
  free_.push_back(index);
  --live_;
  // Last: the frame's destructors may reach back into the scheduler.
  handle.destroy();
}

void RoutineScheduler::StopSlot(std::uint32_t index) {
  Slot& slot = slots_[index];
  if (slot.state == State::Running) {
    slot.stopRequested = true;  // it is on the stack; Step ends it when it next suspends
  } else if (slot.state == State::Waiting) {
    Release(index);
  }
}

void RoutineScheduler::Stop(RoutineHandle routine) {
  if (routine.index >= slots_.size() || slots_[routine.index].generation != routine.generation) return;
  StopSlot(routine.index);
}

void RoutineScheduler::StopAll(const Component& owner) {
  const std::uint64_t id = owner.InstanceId();
  if (!owners_.contains(id)) return;
  for (std::uint32_t i = 0; i < slots_.size(); ++i) {
    if (slots_[i].ownerId == id) StopSlot(i);
  }
}

bool RoutineScheduler::IsRunning(RoutineHandle routine) const {
  return routine.index < slots_.size() && slots_[routine.index].generation == routine.generation &&
         slots_[routine.index].state != State::Free && !slots_[routine.index].stopRequested;
}

std::size_t RoutineScheduler::RoutineCount(const Component& owner) const {
  const auto it = owners_.find(owner.InstanceId());
  return it == owners_.end() ? 0 : it->second;
}

void RoutineScheduler::OnComponentStopped(Component& component) { StopAll(component); }

RoutineHandle StartRoutine(Component& owner, Routine routine) {
  return owner.GetEngine().GetSystem<RoutineScheduler>().Start(owner, std::move(routine));
}

void StopRoutine(Component& owner, RoutineHandle routine) {
  if (auto* scheduler = owner.GetEngine().FindSystem<RoutineScheduler>()) scheduler->Stop(routine);
}

void StopAllRoutines(Component& owner) {
  if (auto* scheduler = owner.GetEngine().FindSystem<RoutineScheduler>()) scheduler->StopAll(owner);
}

}  // namespace engine
