#pragma once

#include <string>

#include "engine/data/DataAsset.h"

namespace game {

// How messages name a data asset: its path in the assets folder, else (made in code) its name, else "unnamed".
std::string AssetLabel(const engine::DataAsset& asset);

}  // namespace game
