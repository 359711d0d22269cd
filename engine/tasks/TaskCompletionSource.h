#pragma once

#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

#include "engine/core/Errors.h"
#include "engine/tasks/Task.h"

namespace engine {

// The producer side of a Task that code completes by hand. The first outcome set wins; Set… after that is an
// InvalidOperationError, TrySet… returns false. Destroying a source whose task is still pending abandons the task:
// it never completes, and the frames awaiting it are destroyed.
template <class T = void>
class TaskCompletionSource {
 public:
  TaskCompletionSource() : state_(detail::MakeTaskState<T>()) {}
  TaskCompletionSource(TaskCompletionSource&& other) noexcept = default;
  TaskCompletionSource& operator=(TaskCompletionSource&& other) noexcept {
    if (this != &other) {
      AbandonPending();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  TaskCompletionSource(const TaskCompletionSource&) = delete;
  TaskCompletionSource& operator=(const TaskCompletionSource&) = delete;
  ~TaskCompletionSource() { AbandonPending(); }

  Task<T> GetTask() const { return Task<T>(state_); }

  template <class U = T>
  requires(!std::is_void_v<T>) bool TrySetResult(U&& value) {
    if (!Pending()) return false;
    auto keep = state_;  // an awaiter resumed inside may destroy this source
    keep->SetValue(std::forward<U>(value));
    keep->CompleteSucceeded();
    return true;
  }
  bool TrySetResult() requires std::is_void_v<T> {
    if (!Pending()) return false;
    auto keep = state_;
    keep->CompleteSucceeded();
    return true;
  }
  bool TrySetException(std::exception_ptr error) {
    if (!Pending()) return false;
    auto keep = state_;
    keep->CompleteWithError(std::move(error));
    return true;
  }
  bool TrySetCancelled() {
    if (!Pending()) return false;
    auto keep = state_;
    keep->CompleteCancelled();
    return true;
  }

  template <class U = T>
  requires(!std::is_void_v<T>) void SetResult(U&& value) {
    ThrowIfDone("SetResult");
    TrySetResult(std::forward<U>(value));
  }
  void SetResult() requires std::is_void_v<T> {
    ThrowIfDone("SetResult");
    TrySetResult();
  }
  void SetException(std::exception_ptr error) {
    ThrowIfDone("SetException");
    TrySetException(std::move(error));
  }
  void SetCancelled() {
    ThrowIfDone("SetCancelled");
    TrySetCancelled();
  }

 private:
  bool Pending() const { return state_ && !state_->IsCompleted(); }
  void ThrowIfDone(const char* operation) const {
    if (!state_)
      throw InvalidOperationError(std::string("TaskCompletionSource::") + operation + "(): the source was moved from");
    if (state_->IsCompleted()) {
      throw InvalidOperationError(std::string("TaskCompletionSource::") + operation +
                                  "(): the task has already completed");
    }
  }
  void AbandonPending() {
    if (Pending()) std::exchange(state_, nullptr)->Abandon();
  }

  std::shared_ptr<detail::TaskState<T>> state_;
};

}  // namespace engine
