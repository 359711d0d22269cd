#pragma once

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/BlockAllocator.h"

namespace engine::detail {

// The shared outcome of one task: pending, then exactly one of succeeded, faulted or cancelled. Held by the task's
// producer (its coroutine frame or its TaskCompletionSource) and by every Task that names it.
//
// Errors are never lost: the error of a faulted task that nobody has seen (awaited, asked for its Result or Error,
// or handed to Forget) is reported through ReportUnhandledError when the state goes. Reports made here cannot end
// anything (they come from inside completions and destructors): a handler's rethrow stops at them.
class TaskStateBase {
 public:
  enum class Status { Pending, Succeeded, Faulted, Cancelled };

  TaskStateBase() = default;
  TaskStateBase(const TaskStateBase&) = delete;
  TaskStateBase& operator=(const TaskStateBase&) = delete;

  Status GetStatus() const { return status_; }
  bool IsCompleted() const { return status_ != Status::Pending; }
  const std::exception_ptr& Error() const { return error_; }
  // Someone has seen the error, or will: it is not reported when the state goes.
  void MarkSeen() const { seen_ = true; }

  void AddContinuation(std::coroutine_handle<> awaiter);
  void RemoveContinuation(std::coroutine_handle<> awaiter);
  // Errors and cancellation are reported under `owner` once the task ends that way (at once if it has).
  void Forget(std::string owner);

  // Sets the outcome and resumes every awaiter, in the order they began to wait. `error` holding a
  // TaskCancelledError ends the task cancelled.
  void CompleteSucceeded();
  void CompleteWithError(std::exception_ptr error);
  void CompleteCancelled();
  // The producer went away without an outcome: the task never completes, and the frames waiting for it are
  // destroyed so nothing leaks.
  void Abandon();
  // Abandoned and so pending for good: a frame that begins to wait now is destroyed as well.
  bool Abandoned() const { return abandoned_; }

 protected:
  ~TaskStateBase();

 private:
  void Finish(Status status);

  Status status_ = Status::Pending;
  bool abandoned_ = false;
  mutable bool seen_ = false;
  std::exception_ptr error_;
  std::coroutine_handle<> first_;                // the usual single awaiter, without a heap list
  std::vector<std::coroutine_handle<>> others_;  // further awaiters
  std::optional<std::string> forgottenBy_;
};

template <class T>
class TaskState final : public TaskStateBase {
 public:
  template <class U>
  void SetValue(U&& value) {
    value_.emplace(std::forward<U>(value));
  }
  const T& Value() const { return *value_; }

 private:
  std::optional<T> value_;
};

template <>
class TaskState<void> final : public TaskStateBase {};

// A fresh pending state, from kept blocks: tasks are made and ended in steady frames.
template <class T>
std::shared_ptr<TaskState<T>> MakeTaskState() {
  return std::allocate_shared<TaskState<T>>(BlockAllocator<TaskState<T>>());
}

}  // namespace engine::detail
