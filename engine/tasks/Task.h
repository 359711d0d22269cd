#pragma once

#include <coroutine>
#include <cstddef>
#include <exception>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "engine/core/BlockMemory.h"
#include "engine/core/Errors.h"
#include "engine/tasks/TaskState.h"

namespace engine {

template <class T>
class TaskCompletionSource;

// An operation that completes later with a value (none for Task<>), an error or cancellation. As a coroutine return
// type it starts at once and runs until its first wait that is not complete yet; awaiting a task that is complete
// does not suspend. When a task completes, the code awaiting it resumes at once, inside that completion. An error
// thrown out of the body faults the task; a TaskCancelledError cancels it. Awaiting a faulted task rethrows its
// error, awaiting a cancelled one throws TaskCancelledError. An error that nobody awaits, reads or hands to Forget
// is reported through ReportUnhandledError when the last Task naming it goes.
//
// A coroutine frame belongs to itself while it runs and is freed when it ends. When the producer of a task that a
// frame awaits goes away without an outcome (its TaskCompletionSource is destroyed, or its own frame is), the task
// never completes and the awaiting frame is destroyed, so nothing leaks; so is a frame that awaits it afterwards. A
// default Task is none.
template <class T = void>
class [[nodiscard]] Task {
 public:
  using Status = detail::TaskStateBase::Status;
  using State = detail::TaskState<T>;
  struct promise_type;

  Task() = default;

  template <class U = T>
  requires(!std::is_void_v<U>) static Task FromResult(U value) {
    auto state = detail::MakeTaskState<T>();
    state->SetValue(std::move(value));
    state->CompleteSucceeded();
    return Task(std::move(state));
  }
  static Task CompletedTask() requires std::is_void_v<T> {
    auto state = detail::MakeTaskState<T>();
    state->CompleteSucceeded();
    return Task(std::move(state));
  }
  static Task FromException(std::exception_ptr error) {
    auto state = detail::MakeTaskState<T>();
    state->CompleteWithError(std::move(error));
    return Task(std::move(state));
  }
  static Task FromCancelled() {
    auto state = detail::MakeTaskState<T>();
    state->CompleteCancelled();
    return Task(std::move(state));
  }

  // False for a task that is none.
  bool Valid() const { return state_ != nullptr; }
  Status GetStatus() const { return Checked("GetStatus").GetStatus(); }
  bool IsCompleted() const { return Checked("IsCompleted").IsCompleted(); }
  bool IsCompletedSuccessfully() const { return GetStatus() == Status::Succeeded; }
  bool IsFaulted() const { return GetStatus() == Status::Faulted; }
  bool IsCancelled() const { return GetStatus() == Status::Cancelled; }
  // The error of a faulted or cancelled task, if it carries one. Reading it counts as seeing it: it is not
  // reported when the task goes.
  std::exception_ptr Error() const {
    const State& state = Checked("Error");
    state.MarkSeen();
    return state.Error();
  }

  // The value of a task that succeeded; otherwise what awaiting it would throw, and InvalidOperationError while it
  // is pending.
  decltype(auto) Result() const {
    const State& state = Checked("Result");
    if (!state.IsCompleted()) throw InvalidOperationError("Task::Result(): the task has not completed");
    return Outcome(state);
  }

  // Nobody will await this task: an error or cancellation that ends it is reported through ReportUnhandledError
  // under `owner` (at once if it has already ended that way).
  void Forget(std::string owner) const {
    if (!state_) throw NullReferenceError("Task::Forget(): the task is none");
    state_->Forget(std::move(owner));
  }

  class Awaiter {
   public:
    explicit Awaiter(std::shared_ptr<State> state) : state_(std::move(state)) {}
    Awaiter(const Awaiter&) = delete;
    Awaiter& operator=(const Awaiter&) = delete;
    // A frame destroyed while it waits takes itself off the task's list.
    ~Awaiter() {
      if (waiting_) state_->RemoveContinuation(waiting_);
    }

    bool await_ready() const {
      if (!state_) throw NullReferenceError("Task: awaiting a task that is none");
      return state_->IsCompleted();
    }
    void await_suspend(std::coroutine_handle<> awaiting) {
      if (state_->Abandoned()) {
        // Nothing will resume it or free it later. This awaiter lives in that frame: nothing is touched after.
        awaiting.destroy();
        return;
      }
      waiting_ = awaiting;
      state_->AddContinuation(awaiting);
    }
    decltype(auto) await_resume() {
      waiting_ = {};
      return Outcome(*state_);
    }

   private:
    std::shared_ptr<State> state_;
    std::coroutine_handle<> waiting_;
  };

  Awaiter operator co_await() const { return Awaiter(state_); }

 private:
  friend class TaskCompletionSource<T>;

  explicit Task(std::shared_ptr<State> state) : state_(std::move(state)) {}

  const State& Checked(const char* operation) const {
    if (!state_) throw NullReferenceError(std::string("Task::") + operation + "(): the task is none");
    return *state_;
  }

  static decltype(auto) Outcome(const State& state) {
    switch (state.GetStatus()) {
      case Status::Faulted:
        state.MarkSeen();
        std::rethrow_exception(state.Error());
      case Status::Cancelled:
        if (state.Error()) std::rethrow_exception(state.Error());
        throw TaskCancelledError();
      default:
        break;
    }
    if constexpr (std::is_void_v<T>) {
      return;
    } else {
      return T(state.Value());
    }
  }

  std::shared_ptr<State> state_;
};

namespace detail {

template <class T>
struct TaskReturn {
  std::shared_ptr<TaskState<T>> state;
  template <class U = T>
  void return_value(U&& value) {
    state->SetValue(std::forward<U>(value));
  }
};

template <>
struct TaskReturn<void> {
  std::shared_ptr<TaskState<void>> state;
  void return_void() const noexcept {}
};

}  // namespace detail

template <class T>
struct Task<T>::promise_type : detail::TaskReturn<T> {
  struct FinalAwaiter {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<promise_type> frame) const noexcept {
      // The frame goes first; the awaiters resumed below may run for long and start anything.
      std::shared_ptr<State> state = std::move(frame.promise().state);
      std::exception_ptr error = std::move(frame.promise().error);
      frame.destroy();
      if (error) {
        state->CompleteWithError(std::move(error));
      } else {
        state->CompleteSucceeded();
      }
    }
    void await_resume() const noexcept {}
  };

  promise_type() { this->state = detail::MakeTaskState<T>(); }
  // Destroyed before its end (an abandoned wait): whoever waits for this task will never see it complete.
  ~promise_type() {
    if (this->state) this->state->Abandon();
  }

  // Frames come from kept blocks: tasks are started in steady frames.
  static void* operator new(std::size_t size) { return BlockMemory::Take(size); }
  static void operator delete(void* frame, std::size_t size) noexcept { BlockMemory::Give(frame, size); }

  Task get_return_object() { return Task(this->state); }
  std::suspend_never initial_suspend() const noexcept { return {}; }
  FinalAwaiter final_suspend() const noexcept { return {}; }
  void unhandled_exception() noexcept { error = std::current_exception(); }

  std::exception_ptr error;
};

}  // namespace engine
