/*
 * Falls through path, then name, to a fixed word, so the label is never empty.
 */
#include "game/level/AssetLabel.h"

namespace game {

std::string AssetLabel(const engine::DataAsset& asset) {
  if (!asset.AssetPath().empty()) return asset.AssetPath();
  if (!asset.Name().empty()) return asset.Name();
  return "unnamed";
}

}  // namespace game
