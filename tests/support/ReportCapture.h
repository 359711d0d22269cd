#pragma once

#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Errors.h"

namespace testsupport {

// Collects "<owner>: <message>" for everything that reaches engine::ReportUnhandledError while it lives, and
// puts the previous handler back when it goes.
class ReportCapture {
 public:
  enum Mode {
    kKeepGoing,
    kRethrow,  // then lets the error go on to whoever runs the engine, as a strict handler would
  };

  explicit ReportCapture(Mode mode = kKeepGoing)
      : previous_(engine::SetUnhandledErrorHandler([this, mode](std::string_view owner, const std::exception_ptr& e) {
          lines.push_back(std::string(owner) + ": " + engine::DescribeError(e));
          if (mode == kRethrow) std::rethrow_exception(e);
        })) {}
  ~ReportCapture() { engine::SetUnhandledErrorHandler(previous_); }
  ReportCapture(const ReportCapture&) = delete;
  ReportCapture& operator=(const ReportCapture&) = delete;

  std::vector<std::string> lines;

 private:
  engine::UnhandledErrorHandler previous_;
};

}  // namespace testsupport
