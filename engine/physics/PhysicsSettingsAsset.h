#pragma once

#include <array>
#include <glm/vec3.hpp>

#include "engine/data/DataAsset.h"
#include "engine/data/LayerMask.h"
#include "engine/physics/PhysicsSettings.h"

namespace engine {

class TypeInfo;

// The physics settings as designer data: {"type": "PhysicsSettingsAsset", "gravity": [0, -9.81, 0],
// "layerCollisionMatrix": [[...layers row 0 collides with], ...]}. Rows left out collide with everything.
class PhysicsSettingsAsset : public DataAsset {
 public:
  static const TypeInfo& StaticType();

  glm::vec3 gravity{0.0f, -9.81f, 0.0f};  // units/s²
  bool queriesHitTriggers = true;
  bool queriesHitTriggers2D = true;
  std::array<LayerMask, 32> layerCollisionMatrix = AllLayers();  // row L: the layers L collides with
  std::array<LayerMask, 32> layerCollisionMatrix2D = AllLayers();

  // The settings these fields describe; InvalidOperationError naming this asset for an asymmetric matrix.
  PhysicsSettings Settings() const;

 private:
  static std::array<LayerMask, 32> AllLayers();
};

}  // namespace engine
