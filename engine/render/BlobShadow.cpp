/*
 * Describes the shadow's settings to the type system and keeps it in its engine's RenderScene for
 * as long as it is enabled.
 */
#include "engine/render/BlobShadow.h"

#include "engine/core/Engine.h"
#include "engine/data/TypeInfo.h"
#include "engine/render/RenderScene.h"

namespace engine {

const TypeInfo& BlobShadow::StaticType() {
  // Built once, on the first call. The strings are the keys designer data uses, so changing one
  // breaks existing data.
  static const TypeInfo type = TypeInfo::Builder<BlobShadow>("BlobShadow")
                                   .Field("radius", &BlobShadow::radius)
                                   .Field("opacity", &BlobShadow::opacity)
                                   .Field("maxHeight", &BlobShadow::maxHeight)
                                   .Field("layerMask", &BlobShadow::layerMask)
                                   .Build();
  return type;
}

BlobShadow::BlobShadow() = default;
BlobShadow::~BlobShadow() = default;

void BlobShadow::OnEnable() { GetEngine().GetSystem<RenderScene>().Add(*this); }
void BlobShadow::OnDisable() { GetEngine().GetSystem<RenderScene>().Remove(*this); }

}  // namespace engine
