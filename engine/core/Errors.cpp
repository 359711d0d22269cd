/*
 * Passes errors that nobody caught to one replaceable handler, or prints them to stderr while none
 * is set, and counts them. The handler, the count and the last error let out are function statics,
 * shared by the whole process and built at first use.
 */
#include "engine/core/Errors.h"

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace engine {

namespace {

UnhandledErrorHandler& Handler() {
  static UnhandledErrorHandler handler;
  return handler;
}

std::size_t& Count() {
  static std::size_t count = 0;
  return count;
}

// The last error a handler let out, while it travels to whoever runs the engine.
std::exception_ptr& Escaped() {
  static std::exception_ptr escaped;
  return escaped;
}

}  // namespace

std::string DescribeError(const std::exception_ptr& error) {
  if (!error) return "no error";
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

void ReportUnhandledError(std::string_view owner, const std::exception_ptr& error) {
  // Tested before the count, so an error that passes several boundaries counts once.
  if (error && error == Escaped()) std::rethrow_exception(error);
  ++Count();
  if (Handler()) {
    try {
      Handler()(owner, error);
    } catch (...) {
      // What the handler threw may differ from `error`, so the exception now in flight is the one
      // to recognise later.
      Escaped() = std::current_exception();
      throw;
    }
    return;
  }
  fmt::print(stderr, "{}: unhandled error: {}\n", owner, DescribeError(error));
}

UnhandledErrorHandler SetUnhandledErrorHandler(UnhandledErrorHandler handler) {
  return std::exchange(Handler(), std::move(handler));
}

std::size_t UnhandledErrorCount() { return Count(); }

void FailAssertion(const std::string& message) {
#ifdef NDEBUG
  throw InvalidOperationError(message);
#else
  fmt::print(stderr, "assertion failed: {}\n", message);
  // abort need not flush open streams, so the message is pushed out first.
  std::fflush(stderr);
  std::abort();
#endif
}

}  // namespace engine
