#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "engine/core/Ref.h"

class btCollisionObject;

namespace engine {

class BulletWorld;
class Collider;
class Rigidbody;

// The trigger contacts of a physics world: after each step, the pairs of colliders that touch (one of them a
// trigger, each on a layer the other's collides with) are compared with the last step's, and the pairs that began
// are delivered to every enabled component on both colliders' objects, the trigger's object first; pairs in order
// of their colliders' InstanceIds. A pair is skipped when either collider was switched off or destroyed by an
// earlier callback of the same step. Internal to the physics module.
class TriggerContacts {
 public:
  explicit TriggerContacts(BulletWorld& bullet);

  // Pairs inside the Bullet world from its contact manifolds; the bodies against the static trigger tree.
  void Find(std::span<Rigidbody* const> bodies);
  void Dispatch();
  // Pairs with the collider end without a report.
  void Forget(const Collider& collider);
  // Pairs with a collider no longer in the world end.
  void ForgetLeft();

 private:
  struct TouchPair {
    std::uint64_t idA, idB;  // idA < idB
    Collider* a;
    Collider* b;
    auto operator<=>(const TouchPair& other) const { return idA != other.idA ? idA <=> other.idA : idB <=> other.idB; }
    bool operator==(const TouchPair& other) const { return idA == other.idA && idB == other.idB; }
  };

  void AddTouch(Collider* a, Collider* b);
  // Every child of the object that penetrates the trigger.
  void TestAgainstTrigger(const btCollisionObject& object, Collider& trigger);

  BulletWorld& bullet_;
  std::vector<TouchPair> touching_, touchingNext_;
  std::vector<std::pair<Ref<Collider>, Ref<Collider>>> began_;
  std::vector<Collider*> candidates_;
};

}  // namespace engine
