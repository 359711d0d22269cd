#include "engine/physics/TriggerContacts.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "engine/physics/BulletWorld.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

namespace {

// Touching pairs of one step rarely exceed this; more only grows the lists once.
constexpr std::size_t kReserve = 256;

}  // namespace

TriggerContacts::TriggerContacts(BulletWorld& bullet) : bullet_(bullet) {
  touching_.reserve(kReserve);
  touchingNext_.reserve(kReserve);
  began_.reserve(kReserve);
  candidates_.reserve(kReserve);
}

void TriggerContacts::AddTouch(Collider* a, Collider* b) {
  if (!a || !b || a == b || (!a->IsTrigger() && !b->IsTrigger())) return;
  if (!bullet_.LayersCollide(a->GetSceneObject().Layer(), b->GetSceneObject().Layer())) return;
  if (a->InstanceId() > b->InstanceId()) std::swap(a, b);
  touchingNext_.push_back({a->InstanceId(), b->InstanceId(), a, b});
}

void TriggerContacts::TestAgainstTrigger(const btCollisionObject& object, Collider& trigger) {
  struct Penetrations : btCollisionWorld::ContactResultCallback {
    TriggerContacts* contacts;
    const btCollisionObject* object;
    Collider* trigger;
    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* wrap0, int, int,
                             const btCollisionObjectWrapper* wrap1, int, int) override {
      if (point.getDistance() >= 0) return 0;
      const btCollisionObjectWrapper* own = wrap0->getCollisionObject() == object ? wrap0 : wrap1;
      contacts->AddTouch(BulletWorld::ColliderOf(object, own->m_index), trigger);
      return 0;
    }
  } test;
  test.contacts = this;
  test.object = &object;
  test.trigger = &trigger;
  bullet_.World().contactPairTest(const_cast<btCollisionObject*>(&object), &bullet_.TriggerObject(trigger), test);
}

void TriggerContacts::Find(std::span<Rigidbody* const> bodies) {
  touchingNext_.clear();
  // Pairs inside the Bullet world: manifolds with a side that has no contact response, by every penetrating point
  // (a compound's children touch on their own; repeats are dropped below).
  btDispatcher& dispatcher = bullet_.Dispatcher();
  const int manifolds = dispatcher.getNumManifolds();
  for (int m = 0; m < manifolds; ++m) {
    const btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(m);
    const btCollisionObject* a = manifold->getBody0();
    const btCollisionObject* b = manifold->getBody1();
    if (a->hasContactResponse() && b->hasContactResponse()) continue;
    for (int p = 0; p < manifold->getNumContacts(); ++p) {
      const btManifoldPoint& point = manifold->getContactPoint(p);
      if (point.getDistance() < 0) {
        AddTouch(BulletWorld::ColliderOf(a, point.m_index0), BulletWorld::ColliderOf(b, point.m_index1));
      }
    }
  }
  // Bodies against the static triggers: the tree finds candidates by bounds, an exact test confirms them.
  TriggerTree& triggers = bullet_.Triggers();
  if (!triggers.Empty()) {
    for (Rigidbody* body : bodies) {
      for (const btCollisionObject* object : {static_cast<const btCollisionObject*>(body->body_.get()),
                                              static_cast<const btCollisionObject*>(body->sensor_.get())}) {
        if (!object || (object == body->body_.get() && body->solidCount_ == 0)) continue;
        btVector3 lo, hi;
        object->getCollisionShape()->getAabb(object->getWorldTransform(), lo, hi);
        candidates_.clear();
        triggers.Collect(btDbvtVolume::FromMM(lo, hi), candidates_);
        for (Collider* trigger : candidates_) TestAgainstTrigger(*object, *trigger);
      }
    }
  }
  std::sort(touchingNext_.begin(), touchingNext_.end());
  touchingNext_.erase(std::unique(touchingNext_.begin(), touchingNext_.end()), touchingNext_.end());
  // New pairs are those not touching after the last step.
  began_.clear();
  auto previous = touching_.begin();
  for (const TouchPair& pair : touchingNext_) {
    while (previous != touching_.end() && *previous < pair) ++previous;
    if (previous == touching_.end() || !(*previous == pair)) began_.emplace_back(pair.a, pair.b);
  }
  std::swap(touching_, touchingNext_);
}

void TriggerContacts::Dispatch() {
  if (began_.empty()) return;
  // A callback may switch off or destroy colliders of later pairs: each pair is checked before it is delivered.
  for (std::size_t i = 0; i < began_.size(); ++i) {
    Ref<Collider> a = began_[i].first;
    Ref<Collider> b = began_[i].second;
    if (!a || !b || !a->IsActiveAndEnabled() || !b->IsActiveAndEnabled()) continue;
    // The trigger's side hears first (the lower InstanceId when both are triggers).
    if (b->IsTrigger() && !a->IsTrigger()) std::swap(a, b);
    PhysicsWorld::DeliverTriggerContact(a, b);
    PhysicsWorld::DeliverTriggerContact(b, a);
  }
  began_.clear();
}

void TriggerContacts::Forget(const Collider& collider) {
  std::erase_if(touching_, [&collider](const TouchPair& pair) { return pair.a == &collider || pair.b == &collider; });
}

void TriggerContacts::ForgetLeft() {
  std::erase_if(touching_, [](const TouchPair& pair) { return !pair.a->world_ || !pair.b->world_; });
}

}  // namespace engine
