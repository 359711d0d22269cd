/*
 * Tries each listed file in turn and turns what its load throws into reported messages and counts,
 * so one bad file does not stop the rest.
 */
#include "engine/data/AssetValidator.h"

#include <exception>

#include "engine/data/AssetDatabase.h"

namespace engine {

AssetValidator::Result AssetValidator::ValidateAll(AssetDatabase& database,
                                                   const std::function<void(const std::string&)>& report) {
  Result result;
  for (const std::string& file : database.ListFiles()) {
    ++result.files;
    try {
      database.LoadObject(file);
    } catch (const AssetError& e) {
      // A file with three problems adds 1 to badFiles and 3 to problems.
      ++result.badFiles;
      for (const std::string& problem : e.Problems()) report(problem);
      result.problems += e.Problems().size();
    } catch (const std::exception& e) {
      ++result.badFiles;
      ++result.problems;
      report(e.what());
    }
  }
  return result;
}

}  // namespace engine
