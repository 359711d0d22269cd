#pragma once

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <utility>

#include "engine/core/BlockMemory.h"
#include "engine/tasks/WaitInstruction.h"

namespace engine {

// A coroutine stepped by the engine on behalf of a component. Its body may only co_await WaitInstruction values;
// StartRoutine runs it at once up to its first wait, and the engine resumes it at the moment of the frame that the
// wait names. A Routine that is never started destroys its frame unrun.
//
//   Routine Blink(Light& light) {
//     for (;;) {
//       light.SetOn(!light.On());
//       co_await WaitInstruction::Seconds(0.5f);
//     }
//   }
class Routine {
 public:
  struct promise_type {
    struct Awaiter {
      promise_type& promise;
      WaitInstruction instruction;
      bool await_ready() const noexcept { return false; }
      void await_suspend(std::coroutine_handle<>) const noexcept { promise.pending = instruction; }
      void await_resume() const noexcept {}
    };

    // Frames come from kept blocks: routines are started in steady frames.
    static void* operator new(std::size_t size) { return BlockMemory::Take(size); }
    static void operator delete(void* frame, std::size_t size) noexcept { BlockMemory::Give(frame, size); }

    Routine get_return_object() noexcept { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() const noexcept { return {}; }
    // Kept suspended at the end so the scheduler can read the outcome before it destroys the frame.
    std::suspend_always final_suspend() const noexcept { return {}; }
    void return_void() const noexcept {}
    void unhandled_exception() noexcept { error = std::current_exception(); }

    Awaiter await_transform(WaitInstruction instruction) noexcept { return Awaiter{*this, instruction}; }
    // Anything else is not a wait the engine knows how to resume.
    template <class U>
    void await_transform(U&&) = delete;

    WaitInstruction pending;
    std::exception_ptr error;
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Routine& operator=(Routine other) noexcept {
    std::swap(handle_, other.handle_);
    return *this;
  }
  ~Routine() {
    if (handle_) handle_.destroy();
  }

  bool Valid() const { return static_cast<bool>(handle_); }
  // Hands the frame over; the Routine is empty afterwards.
  Handle Release() { return std::exchange(handle_, {}); }

 private:
  explicit Routine(Handle handle) : handle_(handle) {}

  Handle handle_;
};

// Names one started routine; stays valid (and harmless) after the routine has ended.
struct RoutineHandle {
  std::uint32_t index = 0;
  std::uint32_t generation = 0;  // 0 is never issued
  friend constexpr bool operator==(const RoutineHandle&, const RoutineHandle&) = default;
};

}  // namespace engine
