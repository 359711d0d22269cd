/*
 * Registers the 3D colliders, the rigid body, the 2D colliders and the settings asset with a type
 * registry, one call for each type.
 */
#include "engine/physics/RegisterPhysicsTypes.h"

#include "engine/data/TypeRegistry.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/CapsuleCollider2D.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsSettingsAsset.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"

namespace engine {

void RegisterPhysicsTypes(TypeRegistry& registry) {
  // Collider and Collider2D have no include of their own here; they come in through the headers of
  // their shapes.
  registry.Register<Collider>();
  registry.Register<BoxCollider>();
  registry.Register<SphereCollider>();
  registry.Register<CapsuleCollider>();
  registry.Register<MeshCollider>();
  registry.Register<Rigidbody>();
  registry.Register<Collider2D>();
  registry.Register<BoxCollider2D>();
  registry.Register<CircleCollider2D>();
  registry.Register<CapsuleCollider2D>();
  registry.Register<PhysicsSettingsAsset>();
}

}  // namespace engine
