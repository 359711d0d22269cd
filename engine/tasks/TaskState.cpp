/*
 * Settles a task's outcome and passes control to the frames waiting for it. Awaiters register
 * while the task is pending; a completion stores any error, sets the status, reports a failure
 * under the owner given to Forget, then resumes them on its own call stack. Abandon destroys them
 * instead. Finish does not test for an earlier outcome, so callers complete a state only once.
 */
#include "engine/tasks/TaskState.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "engine/core/Errors.h"

namespace engine::detail {

namespace {

void ReportHere(std::string_view owner, const std::exception_ptr& error) noexcept {
  try {
    ReportUnhandledError(owner, error);
  } catch (...) {
    // Reported already; a completion or a destructor has nowhere to pass it.
  }
}

}  // namespace

TaskStateBase::~TaskStateBase() {
  if (status_ == Status::Faulted && !seen_) ReportHere("a task nobody awaited", error_);
}

void TaskStateBase::AddContinuation(std::coroutine_handle<> awaiter) {
  if (!first_) {
    first_ = awaiter;
  } else {
    others_.push_back(awaiter);
  }
}

// Frames destroyed by Abandon call this from their awaiters' destructors; the lists are empty by
// then, so nothing is found.
void TaskStateBase::RemoveContinuation(std::coroutine_handle<> awaiter) {
  if (first_ == awaiter) {
    first_ = {};
    return;
  }
  std::erase(others_, awaiter);
}

void TaskStateBase::Forget(std::string owner) {
  // Set before reporting, so the destructor does not report the same fault again.
  seen_ = true;
  if (status_ == Status::Faulted || status_ == Status::Cancelled) {
    ReportUnhandledError(owner, status_ == Status::Faulted ? error_ : std::make_exception_ptr(TaskCancelledError()));
    return;
  }
  if (status_ == Status::Pending) forgottenBy_ = std::move(owner);
}

void TaskStateBase::CompleteSucceeded() { Finish(Status::Succeeded); }

void TaskStateBase::CompleteWithError(std::exception_ptr error) {
  try {
    // Rethrowing is how the error's type is learned, telling cancellation from a fault; the
    // pointer must not be null.
    std::rethrow_exception(error);
  } catch (const TaskCancelledError&) {
    error_ = std::move(error);
    Finish(Status::Cancelled);
  } catch (...) {
    error_ = std::move(error);
    Finish(Status::Faulted);
  }
}

void TaskStateBase::CompleteCancelled() { Finish(Status::Cancelled); }

void TaskStateBase::Finish(Status status) {
  status_ = status;
  if (forgottenBy_ && status != Status::Succeeded) {
    ReportHere(*forgottenBy_,
               status == Status::Faulted || error_ ? error_ : std::make_exception_ptr(TaskCancelledError()));
  }
  forgottenBy_.reset();
  // Awaiters may add or remove awaiters of this task while they run, so the lists are taken first.
  std::coroutine_handle<> first = std::exchange(first_, {});
  std::vector<std::coroutine_handle<>> others = std::move(others_);
  others_.clear();
  if (first) first.resume();
  for (auto handle : others) handle.resume();
}

void TaskStateBase::Abandon() {
  if (status_ != Status::Pending) return;
  // Set before any frame is destroyed; the status stays Pending, and a later await sees this flag.
  abandoned_ = true;
  std::coroutine_handle<> first = std::exchange(first_, {});
  std::vector<std::coroutine_handle<>> others = std::move(others_);
  others_.clear();
  forgottenBy_.reset();
  if (first) first.destroy();
  for (auto handle : others) handle.destroy();
}

}  // namespace engine::detail
