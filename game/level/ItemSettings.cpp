/*
 * Describes an inventory item asset to the reflection system: its three fields under their data
 * names, and the spellings its enum accepts.
 */
#include "game/level/ItemSettings.h"

#include "engine/data/Reflection.h"

namespace game {

const engine::EnumInfo& ReflectEnum(ItemSettings::Type*) {
  // The numbers repeat the enumerators' values in the header, so a new enumerator needs its pair
  // here too.
  static const engine::EnumInfo info{"ItemSettings.Type", {{"None", 0}, {"Currency", 1}}};
  return info;
}

const engine::TypeInfo& ItemSettings::StaticType() {
  static const engine::TypeInfo type = engine::TypeInfo::Builder<ItemSettings>("ItemSettings")
                                           .Base<engine::DataAsset>()
                                           .Field("id", &ItemSettings::id)
                                           .Field("itemType", &ItemSettings::type)
                                           .Field("itemName", &ItemSettings::itemName)
                                           .Build();
  return type;
}

}  // namespace game
