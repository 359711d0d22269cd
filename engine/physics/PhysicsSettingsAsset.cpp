#include "engine/physics/PhysicsSettingsAsset.h"

#include <fmt/format.h>

#include "engine/core/Errors.h"
#include "engine/data/TypeInfo.h"

namespace engine {

std::array<LayerMask, 32> PhysicsSettingsAsset::AllLayers() {
  std::array<LayerMask, 32> all{};
  all.fill(LayerMask{-1});
  return all;
}

const TypeInfo& PhysicsSettingsAsset::StaticType() {
  static const TypeInfo type = TypeInfo::Builder<PhysicsSettingsAsset>("PhysicsSettingsAsset")
                                   .Base<DataAsset>()
                                   .Field("gravity", &PhysicsSettingsAsset::gravity)
                                   .Field("queriesHitTriggers", &PhysicsSettingsAsset::queriesHitTriggers)
                                   .Field("queriesHitTriggers2D", &PhysicsSettingsAsset::queriesHitTriggers2D)
                                   .Field("layerCollisionMatrix", &PhysicsSettingsAsset::layerCollisionMatrix)
                                   .Field("layerCollisionMatrix2D", &PhysicsSettingsAsset::layerCollisionMatrix2D)
                                   .Build();
  return type;
}

PhysicsSettings PhysicsSettingsAsset::Settings() const {
  PhysicsSettings settings;
  settings.gravity = gravity;
  settings.queriesHitTriggers = queriesHitTriggers;
  settings.queriesHitTriggers2D = queriesHitTriggers2D;
  for (int layer = 0; layer < 32; ++layer) {
    settings.layerCollisionMatrix[layer] = static_cast<std::uint32_t>(layerCollisionMatrix[layer].value);
    settings.layerCollisionMatrix2D[layer] = static_cast<std::uint32_t>(layerCollisionMatrix2D[layer].value);
  }
  try {
    settings.Validate();
  } catch (const Error& error) {
    throw InvalidOperationError(fmt::format("PhysicsSettingsAsset::Settings(): {}: {}",
                                            AssetPath().empty() ? Name() : AssetPath(), error.what()));
  }
  return settings;
}

}  // namespace engine
