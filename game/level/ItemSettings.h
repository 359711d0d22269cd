#pragma once

#include <cstdint>
#include <string>

#include "engine/data/DataAsset.h"

namespace engine {
struct EnumInfo;
}

namespace game {

// One inventory item: {"type": "ItemSettings", "id": 1, "itemType": "Currency", "itemName": "Coins"}.
// The member "type" of an asset file names the asset's class, so the field `type` is written "itemType" there.
class ItemSettings : public engine::DataAsset {
 public:
  enum class Type { None = 0, Currency = 1 };

  static const engine::TypeInfo& StaticType();

  std::int32_t id = 0;     // key in the inventory and in the saved record
  Type type = Type::None;  // designer data only
  std::string itemName;    // display name; designer data only
};

const engine::EnumInfo& ReflectEnum(ItemSettings::Type*);

}  // namespace game
