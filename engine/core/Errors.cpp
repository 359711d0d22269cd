#include "engine/core/Errors.h"

#include <fmt/format.h>

#include <cstdio>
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
  ++Count();
  if (Handler()) {
    Handler()(owner, error);
    return;
  }
  fmt::print(stderr, "{}: unhandled error: {}\n", owner, DescribeError(error));
}

UnhandledErrorHandler SetUnhandledErrorHandler(UnhandledErrorHandler handler) {
  return std::exchange(Handler(), std::move(handler));
}

std::size_t UnhandledErrorCount() { return Count(); }

}  // namespace engine
