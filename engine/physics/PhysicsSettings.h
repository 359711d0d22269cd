#pragma once

#include <array>
#include <cstdint>
#include <glm/vec3.hpp>

namespace engine {

// The physics settings asset: gravity, the layer collision matrices and how queries treat triggers. Checked by
// Validate() where it enters a world (PhysicsWorld::SetSettings).
struct PhysicsSettings {
  glm::vec3 gravity{0.0f, -9.81f, 0.0f};  // units/s²; applied to every body with its gravity flag on
  bool queriesHitTriggers = true;         // 3D queries in the "use global" trigger mode report triggers
  bool queriesHitTriggers2D = true;       // 2D queries without a filter of their own report triggers
  // Row L, bit J: layers L and J collide. Kept symmetric by SetLayersCollide; every pair collides by default.
  std::array<std::uint32_t, 32> layerCollisionMatrix = AllLayers();
  std::array<std::uint32_t, 32> layerCollisionMatrix2D = AllLayers();

  bool LayersCollide(int a, int b) const;
  void SetLayersCollide(int a, int b, bool collide);
  bool LayersCollide2D(int a, int b) const;
  void SetLayersCollide2D(int a, int b, bool collide);

  // InvalidOperationError naming the first bad value: non-finite gravity or an asymmetric matrix.
  void Validate() const;

  static std::array<std::uint32_t, 32> AllLayers();
};

}  // namespace engine
