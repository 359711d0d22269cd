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

 private:
  std::string where_;
};

}  // namespace engine
