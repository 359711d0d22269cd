/*
 * Registers the colour and the texture path under the names by which designer data sets them,
 * once, on first use.
 */
#include "engine/render/Material.h"

#include "engine/data/TypeInfo.h"

namespace engine {

const TypeInfo& Material::StaticType() {
  static const TypeInfo type = TypeInfo::Builder<Material>("Material")
                                   .Field("color", &Material::color)
                                   .Field("texture", &Material::texture)
                                   .Build();
  return type;
}

}  // namespace engine
