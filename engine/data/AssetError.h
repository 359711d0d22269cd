#pragma once

#include <string>
#include <vector>

#include "engine/core/Errors.h"

namespace engine {

// Designer data that cannot be loaded. Holds every problem found, one full message each
// ("AssetDatabase::Load(): levels/easy.json: objects[3].components[1]: unknown field 'sped'"); what() is them all,
// one per line.
class AssetError : public Error {
 public:
  explicit AssetError(std::vector<std::string> problems);
  const std::vector<std::string>& Problems() const { return problems_; }

 private:
  static std::string Join(const std::vector<std::string>& problems);
  std::vector<std::string> problems_;
};

}  // namespace engine
