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
  ReportCapture()
      : previous_(engine::SetUnhandledErrorHandler([this](std::string_view owner, const std::exception_ptr& e) {
          lines.push_back(std::string(owner) + ": " + engine::DescribeError(e));
        })) {}
  ~ReportCapture() { engine::SetUnhandledErrorHandler(previous_); }
  ReportCapture(const ReportCapture&) = delete;
  ReportCapture& operator=(const ReportCapture&) = delete;

  std::vector<std::string> lines;

 private:
  engine::UnhandledErrorHandler previous_;
};

}  // namespace testsupport
