/*
 * Builds the type's description on the first call and returns that one afterwards.
 */
#include "engine/data/DataAsset.h"

#include "engine/data/TypeInfo.h"

namespace engine {

const TypeInfo& DataAsset::StaticType() {
  static const TypeInfo type = TypeInfo::Builder<DataAsset>("DataAsset").Build();
  return type;
}

}  // namespace engine
