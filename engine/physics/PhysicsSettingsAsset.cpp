/*
 * Turns the serialized physics settings asset into the PhysicsSettings a world uses, and registers
 * its fields for loading. Values are checked by PhysicsSettings::Validate() on both paths: field
 * by field through the registered check, and as a whole in Settings().
 */
#include "engine/physics/PhysicsSettingsAsset.h"

#include <fmt/format.h>

#include "engine/core/Errors.h"
#include "engine/data/TypeInfo.h"

namespace engine {

namespace {

// Copies without validating, so that the check can look at bad values too. The cast keeps a mask's
// bits: -1 becomes 0xFFFFFFFF.
PhysicsSettings Unchecked(const PhysicsSettingsAsset& asset) {
  PhysicsSettings settings;
  settings.gravity = asset.gravity;
  settings.queriesHitTriggers = asset.queriesHitTriggers;
  settings.queriesHitTriggers2D = asset.queriesHitTriggers2D;
  for (int layer = 0; layer < 32; ++layer) {
    settings.layerCollisionMatrix[layer] = static_cast<std::uint32_t>(asset.layerCollisionMatrix[layer].value);
    settings.layerCollisionMatrix2D[layer] = static_cast<std::uint32_t>(asset.layerCollisionMatrix2D[layer].value);
  }
  return settings;
}

// The settings' own Validate() on one field at a time, so loading names the field.
void CheckSettingsValues(const PhysicsSettingsAsset& asset, FieldProblems& problems) {
  const PhysicsSettings all = Unchecked(asset);
  auto check = [&](const char* field, auto take) {
    // Starts from the defaults, which are valid, so an error can only come from the one field
    // copied in.
    PhysicsSettings one;
    take(one, all);
    try {
      one.Validate();
    } catch (const InvalidOperationError& error) {
      std::string detail = error.what();
      const std::string prefix = fmt::format("PhysicsSettings::Validate(): {}: ", field);
      // Removes the part that repeats the field's name, leaving for instance "(nan, 0, 0) is not
      // finite". The prefix has to match the wording in Validate(); if it does not, the whole
      // message is kept.
      if (detail.starts_with(prefix)) detail.erase(0, prefix.size());
      problems.Check(field, "PhysicsSettingsAsset::Settings()", detail);
    }
  };
  check("gravity", [](PhysicsSettings& one, const PhysicsSettings& from) { one.gravity = from.gravity; });
  check("layerCollisionMatrix", [](PhysicsSettings& one, const PhysicsSettings& from) {
    one.layerCollisionMatrix = from.layerCollisionMatrix;
  });
  check("layerCollisionMatrix2D", [](PhysicsSettings& one, const PhysicsSettings& from) {
    one.layerCollisionMatrix2D = from.layerCollisionMatrix2D;
  });
}

}  // namespace

std::array<LayerMask, 32> PhysicsSettingsAsset::AllLayers() {
  std::array<LayerMask, 32> all{};
  // -1 has every bit set, so by default each layer collides with all 32.
  all.fill(LayerMask{-1});
  return all;
}

const TypeInfo& PhysicsSettingsAsset::StaticType() {
  // Built once, on the first call, and shared from then on.
  static const TypeInfo type = TypeInfo::Builder<PhysicsSettingsAsset>("PhysicsSettingsAsset")
                                   .Base<DataAsset>()
                                   .Field("gravity", &PhysicsSettingsAsset::gravity)
                                   .Field("queriesHitTriggers", &PhysicsSettingsAsset::queriesHitTriggers)
                                   .Field("queriesHitTriggers2D", &PhysicsSettingsAsset::queriesHitTriggers2D)
                                   .Field("layerCollisionMatrix", &PhysicsSettingsAsset::layerCollisionMatrix)
                                   .Field("layerCollisionMatrix2D", &PhysicsSettingsAsset::layerCollisionMatrix2D)
                                   .Check(&CheckSettingsValues)
                                   .Build();
  return type;
}

// Returns a validated copy, so later edits to the asset do not reach it. An error is thrown again
// with the asset's path in front, or its name when it has no path.
PhysicsSettings PhysicsSettingsAsset::Settings() const {
  const PhysicsSettings settings = Unchecked(*this);
  try {
    settings.Validate();
  } catch (const Error& error) {
    throw InvalidOperationError(fmt::format("PhysicsSettingsAsset::Settings(): {}: {}",
                                            AssetPath().empty() ? Name() : AssetPath(), error.what()));
  }
  return settings;
}

}  // namespace engine
