#include "engine/physics/PhysicsWorld.h"

#include <BulletCollision/BroadphaseCollision/btDbvt.h>
#include <BulletCollision/CollisionShapes/btEmptyShape.h>
#include <btBulletDynamicsCommon.h>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Errors.h"
#include "engine/core/MathUtils.h"
#include "engine/physics/BulletMath.h"
#include "engine/physics/Collider.h"
#include "engine/physics/KinematicState.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/QueryResults.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

using bullet::Pose;
using bullet::ToBt;
using bullet::ToGlm;

namespace {

// A hit on a compound names its child shape (in the triangle index); the one to look the collider up by.
int HitChild(const btCollisionObject* object, const btCollisionWorld::LocalShapeInfo* shape) {
  return shape && object->getCollisionShape()->isCompound() ? shape->m_triangleIndex : 0;
}

// Hits report the normal in the object's axes unless told otherwise.
glm::vec3 HitNormal(const btCollisionObject* object, const btVector3& normal, bool normalInWorldSpace) {
  return glm::normalize(ToGlm(normalInWorldSpace ? normal : object->getWorldTransform().getBasis() * normal));
}

// Tags in btCollisionObject::getUserIndex(): what getUserPointer() points at.
constexpr int kStaticTag = 1;  // a Collider
constexpr int kBodyTag = 2;    // a Rigidbody

// Query results and trigger candidates rarely exceed this; more only grows the lists once.
constexpr std::size_t kScratchReserve = 256;

bool IsFinite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

void CheckExtent(const char* operation, const char* what, float value) {
  if (!(value >= 0.0f) || !std::isfinite(value)) {
    throw InvalidOperationError(
        fmt::format("PhysicsWorld::{}(): {} {} is not a finite value >= 0", operation, what, value));
  }
}

}  // namespace

// Bullet's objects for one world, and the tree of static triggers kept outside it: a world walks every object it
// holds each step, so the many static pickups would cost every step though they never move.
struct PhysicsWorld::Bullet {
  // Pairs of world objects whose layers collide; static pairs never.
  struct LayerFilter : btOverlapFilterCallback {
    const PhysicsSettings* settings = nullptr;
    bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override {
      const auto* a = static_cast<const btCollisionObject*>(proxy0->m_clientObject);
      const auto* b = static_cast<const btCollisionObject*>(proxy1->m_clientObject);
      if (a->isStaticObject() && b->isStaticObject()) return false;
      const int layerA = LayerOf(a), layerB = LayerOf(b);
      return (settings->layerCollisionMatrix[layerA] >> layerB) & 1u;
    }
  };

  static int LayerOf(const btCollisionObject* object) {
    if (object->getUserIndex() == kBodyTag)
      return static_cast<Rigidbody*>(object->getUserPointer())->GetSceneObject().Layer();
    return static_cast<Collider*>(object->getUserPointer())->GetSceneObject().Layer();
  }

  btDefaultCollisionConfiguration configuration;
  btCollisionDispatcher dispatcher{&configuration};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
  LayerFilter layerFilter;
  btDbvt triggers;
  btNodeStack nodeStack;  // kept between queries so tree walks allocate nothing
  btAlignedObjectArray<const btDbvtNode*> rayStack;
};

PhysicsWorld::PhysicsWorld(Engine& engine) : engine_(engine), bullet_(std::make_unique<Bullet>()) {
  bullet_->layerFilter.settings = &settings_;
  bullet_->world.getPairCache()->setOverlapFilterCallback(&bullet_->layerFilter);
  bullet_->world.setForceUpdateAllAabbs(false);
  bullet_->world.setGravity(ToBt(settings_.gravity));
  bullet_->nodeStack.reserve(128);
  bullet_->rayStack.reserve(128);
  touching_.reserve(kScratchReserve);
  touchingNext_.reserve(kScratchReserve);
  began_.reserve(kScratchReserve);
  candidates_.reserve(kScratchReserve);
  overlapObjects_.reserve(kScratchReserve);
  rebuild_.reserve(16);
  found_.reserve(kScratchReserve);
  simulateHook_ = engine_.AddPhaseHook(Engine::Phase::PhysicsSimulate, [this] { Simulate(); });
}

PhysicsWorld::~PhysicsWorld() {
  engine_.RemovePhaseHook(Engine::Phase::PhysicsSimulate, simulateHook_);
  // Objects normally leave with their disable steps; whatever is left is let go here, before Bullet goes.
  while (!bodies_.empty()) DropBody(*bodies_.back());
  while (!statics_.empty()) RemoveStatic(*statics_.back());
}

PhysicsWorld& PhysicsWorld::Current() { return Engine::Current().GetSystem<PhysicsWorld>(); }

void PhysicsWorld::SetSettings(const PhysicsSettings& settings) {
  settings.Validate();
  settings_ = settings;
  bullet_->world.setGravity(ToBt(settings_.gravity));
  for (Rigidbody* body : bodies_) body->ApplyGravity();
  // Pairs formed under the old matrix stay until their bounds part; the ones it now keeps apart go at once.
  struct DropRefused : btOverlapCallback {
    const Bullet::LayerFilter* filter;
    bool processOverlap(btBroadphasePair& pair) override {
      return !filter->needBroadphaseCollision(pair.m_pProxy0, pair.m_pProxy1);
    }
  } drop;
  drop.filter = &bullet_->layerFilter;
  bullet_->world.getPairCache()->processAllOverlappingPairs(&drop, &bullet_->dispatcher);
}

// Membership.

void PhysicsWorld::AddCollider(Collider& collider) {
  Rigidbody* body = collider.GetComponent<Rigidbody>();
  if (body && body->Enabled()) {
    // A body still waiting for its enable step takes the collider then.
    if (body->world_) RebuildBody(*body);
    return;
  }
  AddStatic(collider);
}

void PhysicsWorld::RemoveCollider(Collider& collider) {
  if (collider.body_) {
    RebuildBody(*collider.body_);
  } else if (collider.world_) {
    RemoveStatic(collider);
  }
}

void PhysicsWorld::ColliderDestroyed(Collider& collider) {
  if (Rigidbody* body = collider.body_) {
    // Its body is going too or will be rebuilt when next switched on; it must not keep the dying shape.
    DropBody(*body);
  } else if (collider.world_) {
    RemoveStatic(collider);
  }
}

void PhysicsWorld::AddStatic(Collider& collider) {
  Transform& transform = collider.GetTransform();
  const glm::vec3 scale = glm::abs(transform.LossyScale());
  collider.shape_ = collider.MakeShape(scale);
  collider.builtScale_ = scale;
  auto object = std::make_unique<btCollisionObject>();
  object->setCollisionShape(collider.shape_.get());
  object->setWorldTransform(Pose(transform.TransformPoint(collider.Center()), transform.Rotation()));
  object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                            (collider.IsTrigger() ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0));
  object->setActivationState(ISLAND_SLEEPING);
  object->setFriction(collider.Friction());
  object->setRestitution(collider.Restitution());
  object->setUserPointer(&collider);
  object->setUserIndex(kStaticTag);
  if (collider.IsTrigger()) {
    btVector3 lo, hi;
    collider.shape_->getAabb(object->getWorldTransform(), lo, hi);
    collider.triggerNode_ = bullet_->triggers.insert(btDbvtVolume::FromMM(lo, hi), &collider);
  } else {
    bullet_->world.addCollisionObject(object.get(), btBroadphaseProxy::StaticFilter,
                                      btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
  }
  collider.object_ = std::move(object);
  collider.world_ = this;
  collider.body_ = nullptr;
  collider.staticIndex_ = static_cast<int>(statics_.size());
  statics_.push_back(&collider);
  staticTransforms_.push_back(&transform);
}

void PhysicsWorld::RemoveStatic(Collider& collider, bool forgetTouches) {
  if (collider.triggerNode_) {
    bullet_->triggers.remove(collider.triggerNode_);
    collider.triggerNode_ = nullptr;
  } else if (collider.object_) {
    bullet_->world.removeCollisionObject(collider.object_.get());
  }
  if (collider.staticIndex_ >= 0) {
    Collider* last = statics_.back();
    statics_[collider.staticIndex_] = last;
    staticTransforms_[collider.staticIndex_] = staticTransforms_.back();
    staticTransforms_.pop_back();
    last->staticIndex_ = collider.staticIndex_;
    statics_.pop_back();
    collider.staticIndex_ = -1;
  }
  if (forgetTouches) ForgetTouches(collider);
  collider.object_.reset();
  collider.shape_.reset();
  collider.world_ = nullptr;
}

void PhysicsWorld::ReplaceStatic(Collider& collider) {
  RemoveStatic(collider, false);
  try {
    AddStatic(collider);
  } catch (...) {
    ForgetTouches(collider);
    throw;
  }
}

void PhysicsWorld::AddBody(Rigidbody& body) {
  if (body.world_) return;
  BuildBody(body);
}

void PhysicsWorld::RemoveBody(Rigidbody& body) {
  if (!body.world_) return;
  DropBody(body);
  // Its colliders stay in the world on their own, as static ones.
  for (const auto& component : body.GetSceneObject().Components()) {
    auto* collider = dynamic_cast<Collider*>(component.get());
    if (collider && collider->IsActiveAndEnabled() && !collider->world_) AddStatic(*collider);
  }
}

void PhysicsWorld::RebuildBody(Rigidbody& body) {
  if (!body.world_) return;
  int triggers = 0;
  BodyColliders(body, triggers);  // refuses a bad set before the body is taken apart
  // Pairs of colliders that stay in the body are kept: a rebuild is no new contact.
  DropBody(body, false);
  BuildBody(body);
  ForgetLeftTouches();
}

std::vector<Collider*> PhysicsWorld::BodyColliders(Rigidbody& body, int& triggers) const {
  std::vector<Collider*> colliders;
  triggers = 0;
  for (const auto& component : body.GetSceneObject().Components()) {
    auto* collider = dynamic_cast<Collider*>(component.get());
    if (!collider || !collider->IsActiveAndEnabled()) continue;
    if (dynamic_cast<MeshCollider*>(collider) && !body.IsKinematic()) {
      throw NotSupportedError(fmt::format(
          "PhysicsWorld::AddBody(): {}: a triangle mesh cannot be part of a dynamic body", body.OwnerDescription()));
    }
    colliders.push_back(collider);
    if (collider->IsTrigger()) ++triggers;
  }
  if (triggers != 0 && triggers != static_cast<int>(colliders.size())) {
    throw NotSupportedError(fmt::format("PhysicsWorld::AddBody(): {}: a body's colliders must be all triggers or none",
                                        body.OwnerDescription()));
  }
  return colliders;
}

void PhysicsWorld::BuildBody(Rigidbody& body) {
  SceneObject& owner = body.GetSceneObject();
  int triggers = 0;
  std::vector<Collider*> colliders = BodyColliders(body, triggers);
  for (Collider* collider : colliders) {
    if (collider->world_ && !collider->body_) RemoveStatic(*collider);
  }

  Transform& transform = owner.GetTransform();
  const glm::vec3 scale = glm::abs(transform.LossyScale());
  glm::vec3 meanCenter(0.0f);
  for (Collider* collider : colliders) meanCenter += collider->Center() * scale;
  if (!colliders.empty()) meanCenter /= static_cast<float>(colliders.size());
  if (!body.customCenterOfMass_) body.centerOfMass_ = meanCenter;
  const glm::vec3 com = body.centerOfMass_;

  btCollisionShape* shape = nullptr;
  body.compound_ = false;
  if (colliders.empty()) {
    body.shape_ = std::make_unique<btEmptyShape>();
    shape = body.shape_.get();
  } else if (colliders.size() == 1 && colliders[0]->Center() * scale == com) {
    colliders[0]->shape_ = colliders[0]->MakeShape(scale);
    shape = colliders[0]->shape_.get();
  } else {
    auto compound = std::make_unique<btCompoundShape>(false, static_cast<int>(colliders.size()));
    for (Collider* collider : colliders) {
      collider->shape_ = collider->MakeShape(scale);
      compound->addChildShape(btTransform(btQuaternion::getIdentity(), ToBt(collider->Center() * scale - com)),
                              collider->shape_.get());
    }
    body.shape_ = std::move(compound);
    body.compound_ = true;
    shape = body.shape_.get();
  }
  for (std::size_t i = 0; i < colliders.size(); ++i) {
    colliders[i]->world_ = this;
    colliders[i]->body_ = &body;
    colliders[i]->childIndex_ = static_cast<int>(i);
    colliders[i]->builtScale_ = scale;
  }
  body.colliders_ = std::move(colliders);

  const btTransform pose =
      Pose(transform.Position(), transform.Rotation()) * btTransform(btQuaternion::getIdentity(), ToBt(com));
  const float mass = body.IsKinematic() ? 0.0f : body.Mass();
  btVector3 inertia(0, 0, 0);
  if (!body.IsKinematic()) {
    if (body.colliders_.empty()) {
      inertia = btVector3(mass, mass, mass);
    } else {
      shape->calculateLocalInertia(mass, inertia);
    }
  }
  btMotionState* motion = nullptr;
  if (body.IsKinematic()) {
    body.kinematicState_ = std::make_unique<Rigidbody::KinematicState>();
    body.kinematicState_->target = pose;
    motion = body.kinematicState_.get();
  }
  btRigidBody::btRigidBodyConstructionInfo info(mass, motion, shape, inertia);
  info.m_startWorldTransform = pose;
  if (!body.colliders_.empty()) {
    info.m_friction = body.colliders_[0]->Friction();
    info.m_restitution = body.colliders_[0]->Restitution();
  }
  body.body_ = std::make_unique<btRigidBody>(info);
  btRigidBody& rb = *body.body_;
  int flags = rb.getCollisionFlags();
  if (body.IsKinematic()) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
  if (triggers != 0 || body.colliders_.empty()) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  rb.setCollisionFlags(flags);
  rb.setFlags(rb.getFlags() | BT_DISABLE_WORLD_GRAVITY);
  rb.setActivationState(DISABLE_DEACTIVATION);
  rb.setUserPointer(&body);
  rb.setUserIndex(kBodyTag);
  bullet_->world.addRigidBody(&rb);
  body.world_ = this;
  body.ApplyGravity();
  body.ApplyFactors();
  if (!body.IsKinematic()) {
    rb.setLinearVelocity(ToBt(body.velocity_));
    rb.setAngularVelocity(ToBt(body.angularVelocity_));
  }
  body.bodyIndex_ = static_cast<int>(bodies_.size());
  bodies_.push_back(&body);
  transform.SetHasChanged(false);
}

void PhysicsWorld::ForgetLeftTouches() {
  std::erase_if(touching_, [](const TouchPair& pair) { return !pair.a->world_ || !pair.b->world_; });
}

void PhysicsWorld::DropBody(Rigidbody& body, bool forgetTouches) {
  if (!body.body_) return;
  if (!body.IsKinematic()) {
    body.velocity_ = ToGlm(body.body_->getLinearVelocity());
    body.angularVelocity_ = ToGlm(body.body_->getAngularVelocity());
  }
  bullet_->world.removeRigidBody(body.body_.get());
  body.body_.reset();
  body.kinematicState_.reset();
  body.shape_.reset();
  for (Collider* collider : body.colliders_) {
    collider->shape_.reset();
    collider->world_ = nullptr;
    collider->body_ = nullptr;
  }
  if (forgetTouches) ForgetLeftTouches();
  body.colliders_.clear();
  if (body.bodyIndex_ >= 0) {
    Rigidbody* last = bodies_.back();
    bodies_[body.bodyIndex_] = last;
    last->bodyIndex_ = body.bodyIndex_;
    bodies_.pop_back();
    body.bodyIndex_ = -1;
  }
  body.world_ = nullptr;
}

void PhysicsWorld::BodyMoved(Rigidbody& body) {
  if (body.body_ && !body.IsKinematic()) bullet_->world.updateSingleAabb(body.body_.get());
}

void PhysicsWorld::ForgetTouches(const Collider& collider) {
  std::erase_if(touching_, [&collider](const TouchPair& pair) { return pair.a == &collider || pair.b == &collider; });
}

// The step.

void PhysicsWorld::Simulate() {
  SyncTransforms();
  const auto dt = static_cast<btScalar>(engine_.FixedDeltaTime());
  bullet_->world.stepSimulation(dt, 1, dt);
  WriteBack();
  FindTriggerContacts();
  DispatchTriggerContacts();
}

void PhysicsWorld::SyncTransforms() {
  candidates_.clear();  // static colliders whose scale changed: rebuilt after the walk, which they would disturb
  // Most static colliders never move: the walk reads only their transforms' flags, from a list of its own.
  for (std::size_t i = 0; i < staticTransforms_.size(); ++i) {
    Transform& transform = *staticTransforms_[i];
    if (!transform.HasChanged()) continue;
    Collider* collider = statics_[i];
    transform.SetHasChanged(false);
    if (glm::abs(transform.LossyScale()) != collider->builtScale_) {
      candidates_.push_back(collider);
      continue;
    }
    btCollisionObject& object = *collider->object_;
    object.setWorldTransform(Pose(transform.TransformPoint(collider->Center()), transform.Rotation()));
    if (collider->triggerNode_) {
      btVector3 lo, hi;
      collider->shape_->getAabb(object.getWorldTransform(), lo, hi);
      btDbvtVolume volume = btDbvtVolume::FromMM(lo, hi);
      bullet_->triggers.update(collider->triggerNode_, volume);
    } else {
      bullet_->world.updateSingleAabb(&object);
    }
  }
  for (Collider* collider : candidates_) ReplaceStatic(*collider);

  rebuild_.clear();
  for (Rigidbody* each : bodies_) {
    Rigidbody& body = *each;
    Transform& transform = body.GetTransform();
    btRigidBody& rb = *body.body_;
    const btTransform comOffset(btQuaternion::getIdentity(), ToBt(body.centerOfMass_));
    if (transform.HasChanged()) {
      transform.SetHasChanged(false);
      if (!body.colliders_.empty() && glm::abs(transform.LossyScale()) != body.colliders_.front()->builtScale_) {
        rebuild_.push_back(&body);
        continue;
      }
      const btTransform pose = Pose(transform.Position(), transform.Rotation()) * comOffset;
      if (body.IsKinematic()) {
        body.kinematicState_->target = pose;
      } else {
        rb.setWorldTransform(pose);
        rb.setInterpolationWorldTransform(pose);
      }
    }
    if (body.movePositionPending_ || body.moveRotationPending_) {
      const btTransform current = body.IsKinematic() ? body.kinematicState_->target : rb.getWorldTransform();
      const glm::quat rotation = body.moveRotationPending_ ? body.moveRotation_ : ToGlm(current.getRotation());
      const glm::vec3 position =
          body.movePositionPending_ ? body.movePosition_ : ToGlm(current.getOrigin()) - rotation * body.centerOfMass_;
      const btTransform pose = Pose(position, rotation) * comOffset;
      if (body.IsKinematic()) {
        body.kinematicState_->target = pose;
      } else {
        rb.setWorldTransform(pose);
        rb.setInterpolationWorldTransform(pose);
      }
    }
  }
  for (Rigidbody* body : rebuild_) RebuildBody(*body);
}

void PhysicsWorld::WriteBack() {
  for (Rigidbody* body : bodies_) {
    const bool moved = body->movePositionPending_ || body->moveRotationPending_;
    body->movePositionPending_ = body->moveRotationPending_ = false;
    if (body->IsKinematic() && !moved) continue;
    const btTransform& pose = body->IsKinematic() ? body->kinematicState_->target : body->body_->getWorldTransform();
    const glm::quat rotation = ToGlm(pose.getRotation());
    Transform& transform = body->GetTransform();
    transform.SetPositionAndRotation(ToGlm(pose.getOrigin()) - rotation * body->centerOfMass_, rotation);
    transform.SetHasChanged(false);
  }
}

Collider* PhysicsWorld::ColliderOf(const btCollisionObject* object, int child) {
  if (object->getUserIndex() == kStaticTag) return static_cast<Collider*>(object->getUserPointer());
  if (object->getUserIndex() != kBodyTag) return nullptr;
  const auto* body = static_cast<const Rigidbody*>(object->getUserPointer());
  if (body->colliders_.empty()) return nullptr;
  if (!body->compound_ || child < 0 || child >= static_cast<int>(body->colliders_.size())) {
    return body->colliders_.front();
  }
  return body->colliders_[child];
}

void PhysicsWorld::AddTouch(Collider* a, Collider* b) {
  if (!a || !b || a == b) return;
  if (a->InstanceId() > b->InstanceId()) std::swap(a, b);
  touchingNext_.push_back({a->InstanceId(), b->InstanceId(), a, b});
}

namespace {

// Child index of the compound side of a contact; -1 for a plain shape.
int ChildOf(const btCollisionObjectWrapper* wrapper) { return wrapper->m_index; }

// Leaves of a btDbvt meeting a volume.
struct CollectLeaves : btDbvt::ICollide {
  std::vector<Collider*>* out;
  void Process(const btDbvtNode* leaf) override { out->push_back(static_cast<Collider*>(leaf->data)); }
};

}  // namespace

void PhysicsWorld::FindTriggerContacts() {
  touchingNext_.clear();
  // Pairs inside the Bullet world: manifolds of a trigger and anything, by their deepest points.
  btDispatcher& dispatcher = bullet_->dispatcher;
  const int manifolds = dispatcher.getNumManifolds();
  for (int m = 0; m < manifolds; ++m) {
    const btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(m);
    const btCollisionObject* a = manifold->getBody0();
    const btCollisionObject* b = manifold->getBody1();
    if (a->hasContactResponse() && b->hasContactResponse()) continue;
    for (int p = 0; p < manifold->getNumContacts(); ++p) {
      const btManifoldPoint& point = manifold->getContactPoint(p);
      // Every penetrating point: a compound body's children touch on their own (repeats are dropped below).
      if (point.getDistance() < 0) AddTouch(ColliderOf(a, point.m_index0), ColliderOf(b, point.m_index1));
    }
  }
  // Bodies against the static triggers: the tree finds candidates by bounds, an exact test confirms them, for
  // every child of a compound body that penetrates.
  struct Penetrations : btCollisionWorld::ContactResultCallback {
    PhysicsWorld* world;
    const btCollisionObject* body;
    Collider* trigger;
    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* wrap0, int, int,
                             const btCollisionObjectWrapper* wrap1, int, int) override {
      if (point.getDistance() >= 0) return 0;
      world->AddTouch(ColliderOf(body, ChildOf(wrap0->getCollisionObject() == body ? wrap0 : wrap1)), trigger);
      return 0;
    }
  };
  if (bullet_->triggers.m_root) {
    CollectLeaves collect;
    collect.out = &candidates_;
    for (Rigidbody* body : bodies_) {
      if (body->colliders_.empty()) continue;
      btRigidBody& rb = *body->body_;
      btVector3 lo, hi;
      rb.getCollisionShape()->getAabb(rb.getWorldTransform(), lo, hi);
      candidates_.clear();
      bullet_->triggers.collideTVNoStackAlloc(bullet_->triggers.m_root, btDbvtVolume::FromMM(lo, hi),
                                              bullet_->nodeStack, collect);
      const int layer = body->GetSceneObject().Layer();
      for (Collider* trigger : candidates_) {
        if (!((settings_.layerCollisionMatrix[layer] >> trigger->GetSceneObject().Layer()) & 1u)) continue;
        Penetrations test;
        test.world = this;
        test.body = &rb;
        test.trigger = trigger;
        bullet_->world.contactPairTest(&rb, trigger->object_.get(), test);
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

void PhysicsWorld::DispatchTriggerContacts() {
  if (began_.empty()) return;
  // A callback may switch off or destroy colliders of later pairs: each pair is checked before it is delivered.
  for (std::size_t i = 0; i < began_.size(); ++i) {
    Ref<Collider> a = began_[i].first;
    Ref<Collider> b = began_[i].second;
    if (!a || !b || !a->IsActiveAndEnabled() || !b->IsActiveAndEnabled()) continue;
    const auto deliver = [](Ref<Collider>& self, Ref<Collider>& other) {
      if (!self || !other) return;
      SceneObject& owner = self->GetSceneObject();
      for (std::size_t c = 0; c < owner.Components().size(); ++c) {
        Ref<Component> component(owner.Components()[c].get());
        if (!component->IsActiveAndEnabled()) continue;
        try {
          component->OnTriggerContact(*other);
        } catch (...) {
          ReportUnhandledError(component->OwnerDescription(), std::current_exception());
        }
        if (!self || !other) return;
      }
    };
    // The trigger's side hears first (the lower InstanceId when both are triggers).
    if (b->IsTrigger() && !a->IsTrigger()) {
      deliver(b, a);
      deliver(a, b);
    } else {
      deliver(a, b);
      deliver(b, a);
    }
  }
  began_.clear();
}

// Queries.

bool PhysicsWorld::HitsTriggers(QueryTriggerInteraction triggers) const {
  switch (triggers) {
    case QueryTriggerInteraction::Ignore:
      return false;
    case QueryTriggerInteraction::Collide:
      return true;
    case QueryTriggerInteraction::UseGlobal:
      break;
  }
  return settings_.queriesHitTriggers;
}

bool PhysicsWorld::Accepts(const btCollisionObject* object, const Filter& filter) const {
  const int tag = object->getUserIndex();
  if (tag != kStaticTag && tag != kBodyTag) return false;
  if (!filter.triggers && !object->hasContactResponse()) return false;
  if (tag == kBodyTag && static_cast<const Rigidbody*>(object->getUserPointer())->colliders_.empty()) return false;
  return (static_cast<std::uint32_t>(filter.layerMask) >> Bullet::LayerOf(object)) & 1u;
}

float PhysicsWorld::ReachInWorld(const glm::vec3& origin, const glm::vec3& unitDirection, float margin) const {
  btDbvtVolume all = btDbvtVolume::FromCR(ToBt(origin), 0);
  bool any = false;
  const auto add = [&](const btDbvt& tree) {
    if (!tree.m_root) return;
    Merge(all, tree.m_root->volume, all);
    any = true;
  };
  add(bullet_->broadphase.m_sets[0]);
  add(bullet_->broadphase.m_sets[1]);
  add(bullet_->triggers);
  if (!any) return -1.0f;
  const glm::vec3 lo = ToGlm(all.Mins()) - glm::vec3(margin + 1.0f);
  const glm::vec3 hi = ToGlm(all.Maxs()) + glm::vec3(margin + 1.0f);
  // The origin lies inside the box (it was merged in), so the exit is the nearest far slab.
  float exit = std::numeric_limits<float>::max();
  for (int axis = 0; axis < 3; ++axis) {
    const float d = unitDirection[axis];
    if (d > 0) exit = std::min(exit, (hi[axis] - origin[axis]) / d);
    if (d < 0) exit = std::min(exit, (lo[axis] - origin[axis]) / d);
  }
  return exit;
}

void PhysicsWorld::CollectRay(const glm::vec3& from, const glm::vec3& to, const Filter& filter, bool closestOnly) {
  struct Callback : btCollisionWorld::RayResultCallback {
    PhysicsWorld* world;
    const Filter* filter;
    bool closestOnly;
    glm::vec3 from, to;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
      return world->Accepts(static_cast<const btCollisionObject*>(proxy->m_clientObject), *filter);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override {
      const btCollisionObject* object = result.m_collisionObject;
      Collider* collider = ColliderOf(object, HitChild(object, result.m_localShapeInfo));
      if (!collider) return m_closestHitFraction;
      const glm::vec3 normal = HitNormal(object, result.m_hitNormalLocal, normalInWorldSpace);
      const float fraction = result.m_hitFraction;
      const float length = glm::length(to - from);
      Found hit{collider, fraction * length, from + (to - from) * fraction, normal};
      m_collisionObject = object;
      if (closestOnly) {
        m_closestHitFraction = result.m_hitFraction;
        if (world->found_.empty()) {
          world->found_.push_back(hit);
        } else {
          world->found_.front() = hit;
        }
        return m_closestHitFraction;
      }
      // One hit per collider: a mesh or compound reports several.
      for (Found& existing : world->found_) {
        if (existing.collider == collider) {
          if (hit.distance < existing.distance) existing = hit;
          return m_closestHitFraction;
        }
      }
      world->found_.push_back(hit);
      return m_closestHitFraction;
    }
  } callback;
  callback.world = this;
  callback.filter = &filter;
  callback.closestOnly = closestOnly;
  callback.from = from;
  callback.to = to;
  const btVector3 btFrom = ToBt(from), btTo = ToBt(to);
  bullet_->world.rayTest(btFrom, btTo, callback);

  if (filter.triggers && bullet_->triggers.m_root) {
    struct TriggerRay : btDbvt::ICollide {
      PhysicsWorld* world;
      const Filter* filter;
      Callback* callback;
      btTransform from, to;
      void Process(const btDbvtNode* leaf) override {
        auto* collider = static_cast<Collider*>(leaf->data);
        btCollisionObject* object = collider->object_.get();
        if (!world->Accepts(object, *filter)) return;
        btCollisionWorld::rayTestSingle(from, to, object, object->getCollisionShape(), object->getWorldTransform(),
                                        *callback);
      }
    } trigger;
    trigger.world = this;
    trigger.filter = &filter;
    trigger.callback = &callback;
    trigger.from = btTransform(btQuaternion::getIdentity(), btFrom);
    trigger.to = btTransform(btQuaternion::getIdentity(), btTo);
    btVector3 direction = btTo - btFrom;
    direction.normalize();
    const btVector3 inverse(direction[0] == 0 ? BT_LARGE_FLOAT : 1 / direction[0],
                            direction[1] == 0 ? BT_LARGE_FLOAT : 1 / direction[1],
                            direction[2] == 0 ? BT_LARGE_FLOAT : 1 / direction[2]);
    unsigned int signs[3] = {inverse[0] < 0, inverse[1] < 0, inverse[2] < 0};
    const btScalar lambda = direction.dot(btTo - btFrom);
    bullet_->triggers.rayTestInternal(bullet_->triggers.m_root, btFrom, btTo, inverse, signs, lambda,
                                      btVector3(0, 0, 0), btVector3(0, 0, 0), bullet_->rayStack, trigger);
  }
}

bool PhysicsWorld::Raycast(const glm::vec3& origin, const glm::vec3& direction, RaycastHit& hit, float maxDistance,
                           int layerMask, QueryTriggerInteraction triggers) {
  found_.clear();
  const float length = glm::length(direction);
  if (!(length > 0) || !IsFinite(origin) || !std::isfinite(length) || !(maxDistance >= 0)) return false;
  const glm::vec3 unit = direction / length;
  const float reach = ReachInWorld(origin, unit, 0.0f);
  if (reach < 0) return false;
  const float distance = std::min(maxDistance, reach);
  const Filter filter{layerMask, HitsTriggers(triggers)};
  CollectRay(origin, origin + unit * distance, filter, true);
  if (found_.empty()) return false;
  const auto nearest = std::min_element(found_.begin(), found_.end(), [](const Found& a, const Found& b) {
    return a.distance != b.distance ? a.distance < b.distance : a.collider->InstanceId() < b.collider->InstanceId();
  });
  hit.point = nearest->point;
  hit.normal = nearest->normal;
  hit.distance = nearest->distance;
  hit.collider = nearest->collider;
  found_.clear();
  return true;
}

int PhysicsWorld::WriteHits(std::span<RaycastHit> results) {
  return detail::WriteHitsInOrder(found_, results, [](const Found& found, RaycastHit& hit) {
    hit.point = found.point;
    hit.normal = found.normal;
    hit.distance = found.distance;
    hit.collider = found.collider;
  });
}

int PhysicsWorld::WriteColliders(std::span<Ref<Collider>> results) {
  return detail::WriteCollidersInOrder(found_, results);
}

int PhysicsWorld::RaycastNonAlloc(const glm::vec3& origin, const glm::vec3& direction, std::span<RaycastHit> results,
                                  float maxDistance, int layerMask, QueryTriggerInteraction triggers) {
  found_.clear();
  const float length = glm::length(direction);
  if (!(length > 0) || !IsFinite(origin) || !std::isfinite(length) || !(maxDistance >= 0)) return 0;
  const glm::vec3 unit = direction / length;
  const float reach = ReachInWorld(origin, unit, 0.0f);
  if (reach < 0) return 0;
  CollectRay(origin, origin + unit * std::min(maxDistance, reach), Filter{layerMask, HitsTriggers(triggers)}, false);
  return WriteHits(results);
}

void PhysicsWorld::CollectOverlaps(btCollisionObject& query, const Filter& filter) {
  btVector3 lo, hi;
  query.getCollisionShape()->getAabb(query.getWorldTransform(), lo, hi);
  const btDbvtVolume volume = btDbvtVolume::FromMM(lo, hi);
  // Every collider met, touching included: a body's compound reports each of its children that the query meets.
  struct Meets : btCollisionWorld::ContactResultCallback {
    const btCollisionObject* query;
    std::vector<Found>* found;
    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* wrap0, int, int,
                             const btCollisionObjectWrapper* wrap1, int, int) override {
      if (point.getDistance() > 0) return 0;
      const btCollisionObjectWrapper* other = wrap0->getCollisionObject() == query ? wrap1 : wrap0;
      Collider* collider = ColliderOf(other->getCollisionObject(), ChildOf(other));
      if (!collider) return 0;
      for (const Found& existing : *found) {
        if (existing.collider == collider) return 0;
      }
      found->push_back({collider, 0.0f, glm::vec3(0.0f), glm::vec3(0.0f)});
      return 0;
    }
  };
  const auto test = [&](btCollisionObject* object) {
    if (!Accepts(object, filter)) return;
    Meets meets;
    meets.query = &query;
    meets.found = &found_;
    bullet_->world.contactPairTest(&query, object, meets);
  };
  struct Proxies : btDbvt::ICollide {
    std::vector<btCollisionObject*>* objects;
    void Process(const btDbvtNode* leaf) override {
      objects->push_back(static_cast<btCollisionObject*>(static_cast<btBroadphaseProxy*>(leaf->data)->m_clientObject));
    }
  };
  // The world's own trees (moving, static), then the static triggers.
  std::vector<btCollisionObject*>& objects = overlapObjects_;
  objects.clear();
  Proxies proxies;
  proxies.objects = &objects;
  for (btDbvt& tree : bullet_->broadphase.m_sets) {
    if (tree.m_root) tree.collideTVNoStackAlloc(tree.m_root, volume, bullet_->nodeStack, proxies);
  }
  if (filter.triggers && bullet_->triggers.m_root) {
    candidates_.clear();
    CollectLeaves leaves;
    leaves.out = &candidates_;
    bullet_->triggers.collideTVNoStackAlloc(bullet_->triggers.m_root, volume, bullet_->nodeStack, leaves);
    for (Collider* trigger : candidates_) objects.push_back(trigger->object_.get());
  }
  for (btCollisionObject* object : objects) test(object);
}

int PhysicsWorld::Overlap(const btCollisionShape& shape, const glm::vec3& position, const glm::quat& rotation,
                          std::span<Ref<Collider>> results, int layerMask, QueryTriggerInteraction triggers) {
  found_.clear();
  btCollisionObject query;
  query.setCollisionShape(const_cast<btCollisionShape*>(&shape));
  query.setWorldTransform(Pose(position, rotation));
  CollectOverlaps(query, Filter{layerMask, HitsTriggers(triggers)});
  return WriteColliders(results);
}

int PhysicsWorld::Cast(const btConvexShape& shape, const glm::vec3& origin, const glm::quat& rotation,
                       const glm::vec3& direction, float maxDistance, std::span<RaycastHit> results, int layerMask,
                       QueryTriggerInteraction triggers) {
  found_.clear();
  const float length = glm::length(direction);
  if (!(length > 0) || !IsFinite(origin) || !std::isfinite(length) || !(maxDistance >= 0)) return 0;
  const glm::vec3 unit = direction / length;
  const Filter filter{layerMask, HitsTriggers(triggers)};

  // What the shape already overlaps where it starts: distance 0, at the origin, facing back along the cast.
  btCollisionObject start;
  start.setCollisionShape(const_cast<btConvexShape*>(&shape));
  start.setWorldTransform(Pose(origin, rotation));
  CollectOverlaps(start, filter);
  for (Found& found : found_) {
    found.point = origin;
    found.normal = -unit;
  }
  const std::size_t overlapping = found_.size();

  btVector3 lo, hi;
  shape.getAabb(btTransform::getIdentity(), lo, hi);
  const float reach = ReachInWorld(origin, unit, glm::length(ToGlm(hi - lo)));
  if (reach < 0) return WriteHits(results);
  const float distance = std::min(maxDistance, reach);
  const btTransform from = Pose(origin, rotation);
  const btTransform to = Pose(origin + unit * distance, rotation);

  struct Callback : btCollisionWorld::ConvexResultCallback {
    PhysicsWorld* world;
    const Filter* filter;
    std::size_t overlapping;
    float distance;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
      return world->Accepts(static_cast<const btCollisionObject*>(proxy->m_clientObject), *filter);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override {
      const btCollisionObject* object = result.m_hitCollisionObject;
      Collider* collider = ColliderOf(object, HitChild(object, result.m_localShapeInfo));
      if (!collider) return m_closestHitFraction;
      Found hit{collider, result.m_hitFraction * distance, ToGlm(result.m_hitPointLocal),
                HitNormal(object, result.m_hitNormalLocal, normalInWorldSpace)};
      auto& found = world->found_;
      for (std::size_t i = 0; i < found.size(); ++i) {
        if (found[i].collider != collider) continue;
        if (i >= overlapping && hit.distance < found[i].distance) found[i] = hit;
        return m_closestHitFraction;
      }
      found.push_back(hit);
      // Unchanged, so that nothing farther is culled.
      return m_closestHitFraction;
    }
  } callback;
  callback.world = this;
  callback.filter = &filter;
  callback.overlapping = overlapping;
  callback.distance = distance;
  bullet_->world.convexSweepTest(&shape, from, to, callback, 0);

  if (filter.triggers && bullet_->triggers.m_root) {
    btVector3 lo0, hi0, lo1, hi1;
    shape.getAabb(from, lo0, hi0);
    shape.getAabb(to, lo1, hi1);
    candidates_.clear();
    CollectLeaves leaves;
    leaves.out = &candidates_;
    lo0.setMin(lo1);
    hi0.setMax(hi1);
    bullet_->triggers.collideTVNoStackAlloc(bullet_->triggers.m_root, btDbvtVolume::FromMM(lo0, hi0),
                                            bullet_->nodeStack, leaves);
    for (Collider* trigger : candidates_) {
      btCollisionObject* object = trigger->object_.get();
      if (!Accepts(object, filter)) continue;
      btCollisionWorld::objectQuerySingle(&shape, from, to, object, object->getCollisionShape(),
                                          object->getWorldTransform(), callback, 0);
    }
  }
  return WriteHits(results);
}

int PhysicsWorld::SphereCastNonAlloc(const glm::vec3& origin, float radius, const glm::vec3& direction,
                                     std::span<RaycastHit> results, float maxDistance, int layerMask,
                                     QueryTriggerInteraction triggers) {
  CheckExtent("SphereCastNonAlloc", "radius", radius);
  btSphereShape shape(radius);
  return Cast(shape, origin, glm::quat(1, 0, 0, 0), direction, maxDistance, results, layerMask, triggers);
}

int PhysicsWorld::BoxCastNonAlloc(const glm::vec3& center, const glm::vec3& halfExtents, const glm::vec3& direction,
                                  const glm::quat& orientation, std::span<RaycastHit> results, float maxDistance,
                                  int layerMask, QueryTriggerInteraction triggers) {
  for (int axis = 0; axis < 3; ++axis) CheckExtent("BoxCastNonAlloc", "half extent", halfExtents[axis]);
  btBoxShape shape(ToBt(halfExtents));
  // Bullet rounds a box's edges by its margin (0.04); a query box keeps them sharp to a millimetre.
  shape.setMargin(std::min(0.001f, std::min({halfExtents.x, halfExtents.y, halfExtents.z})));
  return Cast(shape, center, glm::normalize(orientation), direction, maxDistance, results, layerMask, triggers);
}

namespace {

// A capsule between two sphere centres: its length axis becomes the pose's y.
struct CapsulePose {
  glm::vec3 center;
  glm::quat rotation;
  float cylinder;
};

CapsulePose PoseOfCapsule(const glm::vec3& point1, const glm::vec3& point2) {
  const glm::vec3 axis = point2 - point1;
  const float length = glm::length(axis);
  glm::quat rotation(1, 0, 0, 0);
  if (length > 0) rotation = FromToRotation(glm::vec3(0, 1, 0), axis / length);
  return {(point1 + point2) * 0.5f, rotation, length};
}

}  // namespace

int PhysicsWorld::CapsuleCastNonAlloc(const glm::vec3& point1, const glm::vec3& point2, float radius,
                                      const glm::vec3& direction, std::span<RaycastHit> results, float maxDistance,
                                      int layerMask, QueryTriggerInteraction triggers) {
  CheckExtent("CapsuleCastNonAlloc", "radius", radius);
  const CapsulePose pose = PoseOfCapsule(point1, point2);
  btCapsuleShape shape(radius, pose.cylinder);
  return Cast(shape, pose.center, pose.rotation, direction, maxDistance, results, layerMask, triggers);
}

int PhysicsWorld::OverlapSphereNonAlloc(const glm::vec3& position, float radius, std::span<Ref<Collider>> results,
                                        int layerMask, QueryTriggerInteraction triggers) {
  CheckExtent("OverlapSphereNonAlloc", "radius", radius);
  btSphereShape shape(radius);
  return Overlap(shape, position, glm::quat(1, 0, 0, 0), results, layerMask, triggers);
}

int PhysicsWorld::OverlapBoxNonAlloc(const glm::vec3& center, const glm::vec3& halfExtents,
                                     const glm::quat& orientation, std::span<Ref<Collider>> results, int layerMask,
                                     QueryTriggerInteraction triggers) {
  for (int axis = 0; axis < 3; ++axis) CheckExtent("OverlapBoxNonAlloc", "half extent", halfExtents[axis]);
  btBoxShape shape(ToBt(halfExtents));
  shape.setMargin(std::min(0.001f, std::min({halfExtents.x, halfExtents.y, halfExtents.z})));
  return Overlap(shape, center, glm::normalize(orientation), results, layerMask, triggers);
}

int PhysicsWorld::OverlapCapsuleNonAlloc(const glm::vec3& point1, const glm::vec3& point2, float radius,
                                         std::span<Ref<Collider>> results, int layerMask,
                                         QueryTriggerInteraction triggers) {
  CheckExtent("OverlapCapsuleNonAlloc", "radius", radius);
  const CapsulePose pose = PoseOfCapsule(point1, point2);
  btCapsuleShape shape(radius, pose.cylinder);
  return Overlap(shape, pose.center, pose.rotation, results, layerMask, triggers);
}

}  // namespace engine
