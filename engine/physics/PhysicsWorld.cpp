/*
 * Owns the Bullet world with its helpers and ties them to the engine's loop. One hook runs a
 * PhysicsStep in the simulate phase, the other lets PhysicsMembership finish what a build scope
 * queued. Queries go straight on to PhysicsQueries, and the counts come from the membership.
 * Trigger contacts come back through DeliverTriggerContact(), which calls the components.
 */
#include "engine/physics/PhysicsWorld.h"

#include <exception>

#include "engine/core/Errors.h"
#include "engine/physics/BulletMath.h"
#include "engine/physics/BulletWorld.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsMembership.h"
#include "engine/physics/PhysicsQueries.h"
#include "engine/physics/PhysicsStep.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/TriggerContacts.h"

namespace engine {

// Members are made in the order the header declares them, each from those before it: contacts_
// needs bullet_, membership_ needs both, step_ needs all three. Moving a declaration up would
// dereference a pointer that is not set yet.
PhysicsWorld::PhysicsWorld(Engine& engine)
    : engine_(engine),
      bullet_(std::make_unique<BulletWorld>(settings_)),
      contacts_(std::make_unique<TriggerContacts>(*bullet_)),
      membership_(std::make_unique<PhysicsMembership>(*this, engine_, *bullet_, *contacts_)),
      step_(std::make_unique<PhysicsStep>(engine_, *bullet_, *membership_, *contacts_)),
      queries_(std::make_unique<PhysicsQueries>(*bullet_, settings_)) {
  // Both hooks capture this, so their tokens are kept for the destructor.
  simulateHook_ = engine_.AddPhaseHook(Engine::Phase::PhysicsSimulate, [this] { step_->Run(); });
  buildEndHook_ = engine_.AddBuildEndHook([this] { membership_->FinishBuild(); });
}

// The hooks go first, so that neither a simulate phase nor a build's end can call into a world
// whose parts are gone.
PhysicsWorld::~PhysicsWorld() {
  engine_.RemovePhaseHook(Engine::Phase::PhysicsSimulate, simulateHook_);
  engine_.RemoveBuildEndHook(buildEndHook_);
  // Whatever is still in the world is let go before Bullet goes.
  membership_.reset();
}

PhysicsWorld& PhysicsWorld::Current() { return Engine::Current().GetSystem<PhysicsWorld>(); }

void PhysicsWorld::SetSettings(const PhysicsSettings& settings) {
  // Comes before the assignment: if it throws, the old settings stay in force.
  settings.Validate();
  settings_ = settings;
  bullet_->World().setGravity(bullet::ToBt(settings_.gravity));
  // Bullet's world gravity also overwrites that of its active bodies and passes over sleeping
  // ones. Giving each body its own value afterwards restores zero where gravity is off and reaches
  // the sleepers.
  for (Rigidbody* body : membership_->Bodies()) body->ApplyGravity();
  // Pairs formed under the old matrix stay until their bounds part; the ones it now keeps apart go at once.
  bullet_->DropRefusedPairs();
}

std::size_t PhysicsWorld::BodyCount() const { return membership_->Bodies().size(); }

std::size_t PhysicsWorld::StaticColliderCount() const { return membership_->StaticCount(); }

std::size_t PhysicsWorld::ShapeCount() const { return membership_->ShapeCount(); }

void PhysicsWorld::DeliverTriggerContact(Ref<Collider>& self, Ref<Collider>& other) {
  if (!self || !other) return;
  SceneObject& owner = self->GetSceneObject();
  // Walks by index and asks for the size each round, since a callback may add or remove
  // components, which would break iterators.
  for (std::size_t c = 0; c < owner.Components().size(); ++c) {
    Ref<Component> component(owner.Components()[c].get());
    if (!component->IsActiveAndEnabled()) continue;
    try {
      component->OnTriggerContact(*other);
    } catch (...) {
      ReportUnhandledError(component->OwnerDescription(), std::current_exception());
    }
    // The callback may have destroyed either collider. With self gone its object may be gone too,
    // so owner must not be touched again.
    if (!self || !other) return;
  }
}

// The default mask of -5 has each bit set but bit 2, so casts leave out layer 2 unless asked;
// overlaps default to -1, which takes in all layers.
bool PhysicsWorld::Raycast(const glm::vec3& origin, const glm::vec3& direction, RaycastHit& hit, float maxDistance,
                           int layerMask, QueryTriggerInteraction triggers) {
  return queries_->Raycast(origin, direction, hit, maxDistance, layerMask, triggers);
}

// A short span keeps the nearest hits: with hits at 1, 2 and 5 and two slots, 1 and 2 are written
// and 2 is returned. A return equal to the span's size can therefore mean that more were found.
int PhysicsWorld::RaycastNonAlloc(const glm::vec3& origin, const glm::vec3& direction, std::span<RaycastHit> results,
                                  float maxDistance, int layerMask, QueryTriggerInteraction triggers) {
  return queries_->RaycastNonAlloc(origin, direction, results, maxDistance, layerMask, triggers);
}

int PhysicsWorld::SphereCastNonAlloc(const glm::vec3& origin, float radius, const glm::vec3& direction,
                                     std::span<RaycastHit> results, float maxDistance, int layerMask,
                                     QueryTriggerInteraction triggers) {
  return queries_->SphereCastNonAlloc(origin, radius, direction, results, maxDistance, layerMask, triggers);
}

int PhysicsWorld::BoxCastNonAlloc(const glm::vec3& center, const glm::vec3& halfExtents, const glm::vec3& direction,
                                  const glm::quat& orientation, std::span<RaycastHit> results, float maxDistance,
                                  int layerMask, QueryTriggerInteraction triggers) {
  return queries_->BoxCastNonAlloc(center, halfExtents, direction, orientation, results, maxDistance, layerMask,
                                   triggers);
}

// The radius reaches past both points: centres 1 apart with radius 0.5 make a capsule 2 long.
int PhysicsWorld::CapsuleCastNonAlloc(const glm::vec3& point1, const glm::vec3& point2, float radius,
                                      const glm::vec3& direction, std::span<RaycastHit> results, float maxDistance,
                                      int layerMask, QueryTriggerInteraction triggers) {
  return queries_->CapsuleCastNonAlloc(point1, point2, radius, direction, results, maxDistance, layerMask, triggers);
}

// A short span is cut by InstanceId, not by distance: of colliders 4, 9 and 12, two slots get 4
// and 9, even if 12 is the closest.
int PhysicsWorld::OverlapSphereNonAlloc(const glm::vec3& position, float radius, std::span<Ref<Collider>> results,
                                        int layerMask, QueryTriggerInteraction triggers) {
  return queries_->OverlapSphereNonAlloc(position, radius, results, layerMask, triggers);
}

int PhysicsWorld::OverlapBoxNonAlloc(const glm::vec3& center, const glm::vec3& halfExtents,
                                     const glm::quat& orientation, std::span<Ref<Collider>> results, int layerMask,
                                     QueryTriggerInteraction triggers) {
  return queries_->OverlapBoxNonAlloc(center, halfExtents, orientation, results, layerMask, triggers);
}

int PhysicsWorld::OverlapCapsuleNonAlloc(const glm::vec3& point1, const glm::vec3& point2, float radius,
                                         std::span<Ref<Collider>> results, int layerMask,
                                         QueryTriggerInteraction triggers) {
  return queries_->OverlapCapsuleNonAlloc(point1, point2, radius, results, layerMask, triggers);
}

}  // namespace engine
