/*
 * Turns a list of problem messages into one error text while keeping the separate messages.
 */
#include "engine/data/AssetError.h"

namespace engine {

// The base is built first, so Join reads the list before it is moved.
AssetError::AssetError(std::vector<std::string> problems) : Error(Join(problems)), problems_(std::move(problems)) {}

std::string AssetError::Join(const std::vector<std::string>& problems) {
  std::string text;
  for (const std::string& problem : problems) {
    if (!text.empty()) text += '\n';
    text += problem;
  }
  return text;
}

}  // namespace engine
