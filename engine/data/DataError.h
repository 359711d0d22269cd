#pragma once

#include <string>

#include "engine/core/Errors.h"

namespace engine {

// A problem with one value of designer data. Lists and records prepend where inside the field it sits ("[2]",
// ".speed") as it travels up, so the loader can name the whole field path.
class DataError : public Error {
 public:
  explicit DataError(const std::string& detail) : Error(detail) {}
  void Prepend(const std::string& step) { where_ = step + where_; }
  const std::string& Where() const { return where_; }
  // The value names another file that failed to load: the problem is that file's own, told in full there.
  void SetFromFailedFile() { fromFailedFile_ = true; }
  bool FromFailedFile() const { return fromFailedFile_; }

 private:
  std::string where_;
  bool fromFailedFile_ = false;
};

}  // namespace engine
