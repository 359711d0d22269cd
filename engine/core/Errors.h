#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace engine {

// The failures game code can raise or meet. All derive from Error so one catch serves the boundary.
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class InvalidOperationError : public Error {
 public:
  using Error::Error;
};

class FormatError : public Error {
 public:
  using Error::Error;
};

class IndexOutOfRangeError : public Error {
 public:
  using Error::Error;
};

// Access through a reference whose target has been destroyed.
class MissingReferenceError : public Error {
 public:
  using Error::Error;
};

// Access through a reference that never had a target.
class NullReferenceError : public Error {
 public:
  using Error::Error;
};

class NotSupportedError : public Error {
 public:
  using Error::Error;
};

class TaskCancelledError : public Error {
 public:
  TaskCancelledError() : Error("A task was cancelled.") {}
  using Error::Error;
};

// A value of the wrong type, e.g. a reference that points at an object of another kind.
class TypeError : public Error {
 public:
  using Error::Error;
};

// Handler for errors nobody catches: a lifecycle step, a routine or a fire-and-forget task. `owner` names the
// object (and component type) the failing code ran for.
using UnhandledErrorHandler = std::function<void(std::string_view owner, const std::exception_ptr& error)>;

// Default: prints "<owner>: unhandled error: <what>" to stderr. Every call is counted, whatever the handler.
// A handler may rethrow to end what the engine is doing (tests do, to fail loudly); the engine then restores its own
// state on the way out. An error that a handler has let out is passed on by the engine's own boundaries, which call
// this again: it is rethrown at once, not reported a second time.
void ReportUnhandledError(std::string_view owner, const std::exception_ptr& error);
// Returns the previous handler; an empty handler restores the default.
UnhandledErrorHandler SetUnhandledErrorHandler(UnhandledErrorHandler handler);
std::size_t UnhandledErrorCount();
// The message of an exception_ptr, for reports and tests ("unknown error" for non-std exceptions).
std::string DescribeError(const std::exception_ptr& error);

// A programmer error that would corrupt memory if the call went on, such as destroying an object from inside one
// of its own steps. `message` reads "Operation(): culprit: problem". Builds with assertions (debug, asan) print it
// to stderr and abort; release builds throw it as an InvalidOperationError, which refuses the call.
[[noreturn]] void FailAssertion(const std::string& message);

}  // namespace engine
