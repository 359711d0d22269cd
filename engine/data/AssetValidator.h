#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace engine {

class AssetDatabase;

// Loads every .json file under the database's folder and reports every problem found, one message each.
class AssetValidator {
 public:
  struct Result {
    std::size_t files = 0;
    std::size_t badFiles = 0;
    std::size_t problems = 0;
  };

  static Result ValidateAll(AssetDatabase& database, const std::function<void(const std::string& problem)>& report);
};

}  // namespace engine
