// The racer workload: racers running, flying and falling along a course of boxes and gaps, picking up trigger
// pickups, stepped S times at 0.02 s. Run on the engine (the default) or on Bullet by hand, to show the engine's
// own cost:
//   --impl jetstack       the scene built from the designer data in bench/data (racer, pickup and ground
//                         templates): colliders and bodies, a racer component stepping through the engine's ray
//                         queries, pickups reacting in their trigger-contact step
//   --impl bullet         Bullet by hand with the pickups in a tree of their bounds, tested against each racer
//   --impl bullet-plain   Bullet by hand with the pickups in the world as contact-less objects
// With --rebuilds K the engine also times K level starts: the course unloaded and built again from 30 copies of
// the segment template, then one physics step; `rebuildUs` is their median.
// Prints one JSON line; the heap allocations made after the first step go to stderr.
#include <BulletCollision/BroadphaseCollision/btDbvt.h>
#include <btBulletDynamicsCommon.h>
#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/data/AssetDatabase.h"
#include "engine/data/Instantiate.h"
#include "engine/data/TypeInfo.h"
#include "engine/data/TypeRegistry.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RegisterPhysicsTypes.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "tests/support/AllocationCounter.h"

namespace {

constexpr float kDt = 0.02f;        // s
constexpr float kGravity = -9.81f;  // units/s²
constexpr int kBoxes = 30;
constexpr int kLanes = 16;
// The ground ray in WorkloadRacer masks with 1 << kGroundLayer, so the segment template's ground
// colliders have to be on layer 8 to be seen by it.
constexpr int kGroundLayer = 8;
constexpr int kPickupLayer = 9;
constexpr int kRacerLayer = 10;
constexpr float kRayLength = 1000.0f;

// Lanes 0 to 15 map to x from -9 to 9, which stays inside the 20-wide ground box that RunBullet
// builds.
float LaneX(int lane) { return -9.0f + 1.2f * static_cast<float>(lane); }

// The racer's decisions, shared by every implementation; `ground(origin, distance)` casts the downward ray.
struct RacerBrain {
  // Speed starts at 0, but the clamp in Step raises it to 10 on the first step.
  float speed = 0;
  float fuel = 1;  // s
  // Height of the ground last seen below. It is kept while crossing a gap, where it sets the
  // flying height and the depth at which the racer drops out.
  float lastGround = 0;
  bool flying = false;
  bool moving = true;

  // What the caller must put on its body before the physics step: the full velocity, and whether
  // gravity acts during that step.
  struct Command {
    glm::vec3 velocity;
    bool gravity;
  };

  // `p` is the racer's feet, not its centre. Callers stop calling Step once `moving` is false. The
  // ground functor writes its distance only on a hit, so lastGround is updated inside that branch
  // alone.
  template <class Ground>
  Command Step(const glm::vec3& p, float vy, Ground&& ground) {
    // `flying` still holds the previous step's state here. Speed changes by 0.2 per step, so going
    // from 10 to 15 takes 25 flying steps, or 0.5 s.
    speed = flying ? std::min(speed + 10 * kDt, 15.0f) : std::max(speed - 10 * kDt, 10.0f);
    float d = 0;
    bool onGround = false;
    if (ground(glm::vec3(p.x, p.y + 1, p.z), d)) {
      // The ray starts 1 above the feet, so that unit is taken off again: feet at 0.01 give d =
      // 1.01 and lastGround = 0. A hit anywhere within the ray's length counts as ground, so a
      // racer high above a box is not over a gap.
      lastGround = p.y - (d - 1);
      onGround = true;
    }
    bool nowFlying = false;
    if (!onGround && fuel > 0) {
      const float fallSpeed = std::min(vy, 0.0f);
      const float drop = lastGround - p.y;
      // Time to fall back to lastGround, from drop = v*t + g*t*t/2, shortened to three quarters.
      // From rest 1 unit above, the fall takes 0.45 s and t is 0.34 s. Gravity and drop are both
      // negative above the ground, which keeps the root real; below it the root can turn into NaN.
      const float t = 0.75f * (-fallSpeed - std::sqrt(fallSpeed * fallSpeed + 2 * kGravity * drop)) / kGravity;
      float ignored = 0;
      // The racer falls without burning fuel if there is ground where it will be after t: at speed
      // 10 and t = 0.34, 3.4 ahead. A NaN time means the old level is out of reach, so it flies.
      // The finite test comes first to keep NaN out of the ray.
      nowFlying = !(std::isfinite(t) && ground(glm::vec3(p.x, p.y, p.z + speed * t), ignored));
    }
    flying = nowFlying;
    if (flying) {
      // Aims to be 1 above the last ground after one step, climbing at 10 at most. From level 0
      // the wanted 50 is cut to 10, a rise of 0.2; from 0.9 it is 5, which lands exactly on 1.
      vy = std::min((lastGround + 1 - p.y) / kDt, 10.0f);
      fuel -= kDt;
    }
    // Outside flight an upward velocity is dropped and a downward one kept, so falls go on
    // building up under gravity. The zero x keeps the racer in its lane.
    Command command{glm::vec3(0, flying || vy < 0 ? vy : 0, speed), !flying};
    // More than 10 below the last ground the racer is out. This last command stops the body and
    // turns its gravity off, so it does not go on falling although no further commands follow.
    if (!flying && p.y < lastGround - 10) {
      moving = false;
      command = {glm::vec3(0), false};
    }
    return command;
  }
};

// meanZ first collects the sum of the racers' z and is divided at the end of a run; wall is in
// seconds.
struct Result {
  int moving = 0;
  int taken = 0;
  double meanZ = 0;
  double wall = 0;
  std::size_t allocationsAfterFirst = 0;
};

// Runs step() S times, timing them all and counting the allocations after the first.
template <class F>
void Measure(int steps, Result& result, F&& step) {
  // The first step runs before the allocation scope opens, so one-time growth of buffers is not
  // counted, but it is part of the wall time. At least one step runs whatever `steps` says.
  const auto start = std::chrono::steady_clock::now();
  step();
  testsupport::AllocationScope scope;
  for (int i = 1; i < steps; ++i) step();
  result.allocationsAfterFirst = scope.Count();
  result.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The engine implementation.

class WorkloadRacer : public engine::Component {
 public:
  static const engine::TypeInfo& StaticType() {
    static const engine::TypeInfo type = engine::TypeInfo::Builder<WorkloadRacer>("WorkloadRacer").Build();
    return type;
  }

  RacerBrain brain;

 protected:
  // Both pointers are looked up once and not owned. The racer template must carry a Rigidbody,
  // since the step uses body_ without a check.
  void OnCreate() override {
    body_ = GetComponent<engine::Rigidbody>();
    world_ = &engine::PhysicsWorld::Current();
  }
  void OnPhysicsStep() override {
    if (!brain.moving) return;
    // Adapts the engine's ray to the functor RacerBrain expects. The layer mask and the trigger
    // setting keep pickups from being taken for ground.
    const auto ground = [this](const glm::vec3& origin, float& distance) {
      engine::RaycastHit hit;
      if (!world_->Raycast(origin, {0, -1, 0}, hit, kRayLength, 1 << kGroundLayer,
                           engine::QueryTriggerInteraction::Ignore)) {
        return false;
      }
      distance = hit.distance;
      return true;
    };
    const RacerBrain::Command command = brain.Step(body_->Position(), body_->Velocity().y, ground);
    body_->SetUseGravity(command.gravity);
    body_->SetVelocity(command.velocity);
  }

 private:
  engine::Rigidbody* body_ = nullptr;
  engine::PhysicsWorld* world_ = nullptr;
};

class WorkloadPickup : public engine::Component {
 public:
  static const engine::TypeInfo& StaticType() {
    static const engine::TypeInfo type =
        engine::TypeInfo::Builder<WorkloadPickup>("WorkloadPickup").Field("fuel", &WorkloadPickup::fuel).Build();
    return type;
  }

  float fuel = 0.5f;  // s of flight given
  // Shared by all pickups and not tied to a scene, so RunEngine clears it before loading and reads
  // it after the run.
  static int taken;   // pickups taken in this run

 protected:
  // Contacts with objects other than racers, and with racers that have dropped out, leave the
  // pickup in place. Once taken, its sphere is disabled rather than the object destroyed.
  void OnTriggerContact(engine::Collider& other) override {
    auto* racer = other.GetComponent<WorkloadRacer>();
    if (!racer || !racer->brain.moving) return;
    racer->brain.fuel += fuel;
    ++taken;
    GetComponent<engine::SphereCollider>()->SetEnabled(false);
  }
};

int WorkloadPickup::taken = 0;

// The workload's designer data: the racer and segment templates and the types they name.
struct WorkloadData {
  explicit WorkloadData(const std::string& assets) : database(assets, Registry()) {
    segment = database.Load<engine::Template>("segment.json");
    racer = database.Load<engine::Template>("racer.json");
  }
  static engine::TypeRegistry& Registry() {
    // The types are registered before the registry reaches the database, so they are known by the
    // time the constructor loads the templates that name them.
    static engine::TypeRegistry registry = [] {
      engine::TypeRegistry made;
      engine::RegisterDataTypes(made);
      engine::RegisterPhysicsTypes(made);
      made.Register<WorkloadRacer>();
      made.Register<WorkloadPickup>();
      return made;
    }();
    return registry;
  }
  // Declared before the refs, so it is built before they are loaded and destroyed after they are
  // released.
  engine::AssetDatabase database;
  engine::Ref<engine::Template> segment, racer;
};

// The course: one copy of the segment template per box, each 38 further along z, under one root.
void BuildCourse(engine::Engine& engine, const engine::Ref<engine::Template>& segment) {
  engine::SceneObject& course = engine.CreateObject("Course");
  for (int i = 0; i < kBoxes; ++i) {
    engine::Instantiate(segment, {0, 0, 38.0f * i}, glm::quat(1, 0, 0, 0), &course.GetTransform());
  }
}

Result RunEngine(int racers, int steps, const WorkloadData& data) {
  engine::Engine engine;
  Result result;
  WorkloadPickup::taken = 0;
  std::vector<WorkloadRacer*> all;
  // One build scope: every copy is placed before any of it enters the physics world.
  engine.LoadScene("racer workload", [&](engine::Engine& e) {
    BuildCourse(e, data.segment);
    for (int k = 0; k < racers; ++k) {
      // Racers fill a row of 16 lanes, then the next row 3 behind. Racer 20 gets lane 4 and row 1:
      // x = -4.2, z = 22.
      const glm::vec3 start(LaneX(k % kLanes), 0.01f, 25.0f - 3.0f * (k / kLanes));
      all.push_back(engine::Instantiate(data.racer, start, glm::quat(1, 0, 0, 0)).GetComponent<WorkloadRacer>());
    }
  });
  // Loading the scene is already done here, so the wall time holds stepping alone.
  Measure(steps, result, [&] { engine.RunFrame(kDt); });
  result.taken = WorkloadPickup::taken;
  for (WorkloadRacer* racer : all) {
    result.moving += racer->brain.moving;
    result.meanZ += racer->GetTransform().Position().z;
  }
  result.meanZ /= std::max(racers, 1);
  return result;
}

// A level start, `rebuilds` times: the scene with the course is unloaded and the course built again, then one
// physics step runs so that work put off to the step is counted. Returns the median time in microseconds.
double RunRebuilds(int rebuilds, const WorkloadData& data) {
  engine::Engine engine;
  const auto build = [&data](engine::Engine& e) { BuildCourse(e, data.segment); };
  // An untimed first build, so that the first timed load also has a course to unload.
  engine.LoadScene("course", build);
  engine.RunFrame(kDt);
  std::vector<double> us;
  us.reserve(static_cast<std::size_t>(rebuilds));
  for (int k = 0; k < rebuilds; ++k) {
    const auto start = std::chrono::steady_clock::now();
    engine.LoadScene("course", build);
    engine.RunFrame(kDt);
    us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(us.begin(), us.end());
  // Needs at least one rebuild, which main ensures. With an even number it takes the upper of the
  // two middle times: of 4, the third smallest.
  return us[us.size() / 2];
}

// Bullet by hand.

Result RunBullet(int racers, int steps, bool plain) {
  // The world keeps pointers to these four, so they are declared before it and outlive it.
  btDefaultCollisionConfiguration configuration;
  btCollisionDispatcher dispatcher(&configuration);
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
  world.setGravity(btVector3(0, kGravity, 0));
  // Bounds are refreshed for active objects only. The boxes and pickups never move and are put to
  // sleep below, so they cost nothing here.
  world.setForceUpdateAllAabbs(false);
  // Bits above Bullet's own filter groups. A pair is considered only if each side's mask accepts
  // the other's group, so ground has to accept queryGroup for the rays to hit it.
  const int groundGroup = 1 << 6, pickupGroup = 1 << 7, racerGroup = 1 << 8, queryGroup = 1 << 9;

  // Half extents: a box 20 wide, 1 thick and 30 long. Centred at y = -0.5 and 38 * i + 15, it has
  // its top at 0 and leaves a gap of 8 before the next.
  btBoxShape boxShape(btVector3(10, 0.5f, 15));
  btSphereShape pickupShape(0.5f);
  // The height excludes the round ends: 1.0 + 2 * 0.4 = 1.8 in total, so the centre is 0.9 above
  // the feet.
  btCapsuleShape racerShape(0.4f, 1.0f);
  std::vector<std::unique_ptr<btCollisionObject>> boxes, pickups;
  std::vector<bool> taken;
  btDbvt tree;
  btNodeStack stack;
  for (int i = 0; i < kBoxes; ++i) {
    auto box = std::make_unique<btCollisionObject>();
    box->setCollisionShape(&boxShape);
    box->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, -0.5f, 38.0f * i + 15)));
    box->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
    box->setActivationState(ISLAND_SLEEPING);
    world.addCollisionObject(box.get(), groundGroup, racerGroup | queryGroup);
    boxes.push_back(std::move(box));
    for (float offset : {5.0f, 15.0f, 25.0f}) {
      for (int lane = 0; lane < kLanes; ++lane) {
        auto pickup = std::make_unique<btCollisionObject>();
        pickup->setCollisionShape(&pickupShape);
        pickup->setWorldTransform(
            btTransform(btQuaternion::getIdentity(), btVector3(LaneX(lane), 1, 38.0f * i + offset)));
        pickup->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
        pickup->setActivationState(ISLAND_SLEEPING);
        // The index into both `pickups` and `taken`; contacts are traced back to a pickup through
        // it.
        pickup->setUserIndex(static_cast<int>(pickups.size()));
        if (plain) {
          world.addCollisionObject(pickup.get(), pickupGroup, racerGroup);
        } else {
          // The tree stores bounds once and is never updated, as pickups stand still. Taken ones
          // remain in it and are skipped by their flag.
          btVector3 lo, hi;
          pickupShape.getAabb(pickup->getWorldTransform(), lo, hi);
          tree.insert(btDbvtVolume::FromMM(lo, hi), pickup.get());
        }
        pickups.push_back(std::move(pickup));
        taken.push_back(false);
      }
    }
  }
  std::vector<std::unique_ptr<btRigidBody>> bodies;
  std::vector<RacerBrain> brains(static_cast<std::size_t>(racers));
  for (int k = 0; k < racers; ++k) {
    btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, &racerShape, btVector3(1, 1, 1));
    // A centre at 0.91 puts the feet at 0.01, the start height used in RunEngine.
    info.m_startWorldTransform =
        btTransform(btQuaternion::getIdentity(), btVector3(LaneX(k % kLanes), 0.91f, 25.0f - 3.0f * (k / kLanes)));
    info.m_friction = 0;
    auto body = std::make_unique<btRigidBody>(info);
    body->setAngularFactor(0);
    body->setActivationState(DISABLE_DEACTIVATION);
    // Must be set before addRigidBody, which would otherwise give the body the world's gravity.
    // The step switches gravity per racer instead.
    body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    body->setUserIndex(k);
    world.addRigidBody(body.get(), racerGroup, groundGroup | pickupGroup | racerGroup);
    body->setGravity(btVector3(0, kGravity, 0));
    bodies.push_back(std::move(body));
  }

  struct GroundRay : btCollisionWorld::ClosestRayResultCallback {
    GroundRay(const btVector3& from, const btVector3& to) : ClosestRayResultCallback(from, to) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
      return ClosestRayResultCallback::needsCollision(proxy) &&
             static_cast<btCollisionObject*>(proxy->m_clientObject)->hasContactResponse();
    }
  };
  const auto ground = [&world, queryGroup, groundGroup](const glm::vec3& origin, float& distance) {
    const btVector3 from(origin.x, origin.y, origin.z), to(origin.x, origin.y - kRayLength, origin.z);
    GroundRay ray(from, to);
    ray.m_collisionFilterGroup = queryGroup;
    ray.m_collisionFilterMask = groundGroup;
    world.rayTest(from, to, ray);
    if (!ray.hasHit()) return false;
    // The hit comes as a fraction of the ray: 0.00101 of 1000 is a distance of 1.01.
    distance = ray.m_closestHitFraction * kRayLength;
    return true;
  };

  struct Touch : btCollisionWorld::ContactResultCallback {
    bool hit = false;
    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper*, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
      // Bullet also reports points that are close but still apart; a negative distance means real
      // overlap.
      if (point.getDistance() < 0) hit = true;
      return 0;
    }
  };
  struct Leaves : btDbvt::ICollide {
    std::vector<btCollisionObject*>* out;
    void Process(const btDbvtNode* leaf) override { out->push_back(static_cast<btCollisionObject*>(leaf->data)); }
  };
  std::vector<btCollisionObject*> candidates;
  candidates.reserve(64);
  // Pickups each racer touched in the last step, to report new touches only.
  std::vector<std::vector<int>> touching(static_cast<std::size_t>(racers)), next(static_cast<std::size_t>(racers));
  for (auto& list : touching) list.reserve(16);
  for (auto& list : next) list.reserve(16);
  Result result;

  // Racers are handled in index order, so if two reach a pickup in the same step the lower index
  // gets it. With `plain` the object also leaves the world, which is possible here because the
  // walk over the manifolds has ended.
  const auto take = [&](int k, int pickup) {
    if (taken[pickup] || !brains[k].moving) return;
    taken[pickup] = true;
    brains[k].fuel += 0.5f;
    ++result.taken;
    if (plain) {
      world.removeCollisionObject(pickups[pickup].get());
    }
  };

  const auto step = [&] {
    for (int k = 0; k < racers; ++k) {
      RacerBrain& brain = brains[k];
      if (!brain.moving) continue;
      btRigidBody& body = *bodies[k];
      const btVector3 c = body.getWorldTransform().getOrigin();
      // Turns the capsule's centre into the feet position that Step expects.
      const RacerBrain::Command command =
          brain.Step(glm::vec3(c.x(), c.y() - 0.9f, c.z()), body.getLinearVelocity().y(), ground);
      body.setGravity(command.gravity ? btVector3(0, kGravity, 0) : btVector3(0, 0, 0));
      body.setLinearVelocity(btVector3(command.velocity.x, command.velocity.y, command.velocity.z));
    }
    // One substep of exactly kDt. With Bullet's default substep of 1/60 s, the limit of one would
    // advance less than 0.02 s.
    world.stepSimulation(kDt, 1, kDt);
    for (auto& list : next) list.clear();
    if (plain) {
      for (int m = 0; m < dispatcher.getNumManifolds(); ++m) {
        const btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(m);
        const btCollisionObject* a = manifold->getBody0();
        const btCollisionObject* b = manifold->getBody1();
        // Racer against ground or racer has contact response on both sides and is skipped; a racer
        // and a pickup differ in it.
        if (a->hasContactResponse() == b->hasContactResponse()) continue;
        const btCollisionObject* racer = a->hasContactResponse() ? a : b;
        const btCollisionObject* pickup = a->hasContactResponse() ? b : a;
        for (int p = 0; p < manifold->getNumContacts(); ++p) {
          if (manifold->getContactPoint(p).getDistance() < 0) {
            next[racer->getUserIndex()].push_back(pickup->getUserIndex());
            // One overlapping point is enough; going on would list the pickup again.
            break;
          }
        }
      }
    } else {
      Leaves leaves;
      leaves.out = &candidates;
      for (int k = 0; k < racers; ++k) {
        btRigidBody& body = *bodies[k];
        btVector3 lo, hi;
        body.getAabb(lo, hi);
        candidates.clear();
        // The shared node stack keeps its memory between queries, so a warm step need not allocate
        // for the walk.
        tree.collideTVNoStackAlloc(tree.m_root, btDbvtVolume::FromMM(lo, hi), stack, leaves);
        for (btCollisionObject* pickup : candidates) {
          if (taken[pickup->getUserIndex()]) continue;
          Touch touch;
          // The tree compares bounds only, so the capsule and sphere are tested exactly before
          // this counts as a touch.
          world.contactPairTest(&body, pickup, touch);
          if (touch.hit) next[k].push_back(pickup->getUserIndex());
        }
      }
    }
    for (int k = 0; k < racers; ++k) {
      for (int pickup : next[k]) {
        if (std::find(touching[k].begin(), touching[k].end(), pickup) == touching[k].end()) take(k, pickup);
      }
    }
    // Swapping keeps the capacity of both sets of lists; the old one is cleared in the next step.
    std::swap(touching, next);
  };
  Measure(steps, result, step);

  for (int k = 0; k < racers; ++k) {
    result.moving += brains[k].moving;
    result.meanZ += bodies[k]->getWorldTransform().getOrigin().z();
  }
  result.meanZ /= std::max(racers, 1);
  // Bodies, boxes and pickups are destroyed before the world, whose destructor still visits
  // objects left in it, so they are taken out first. Pickups taken in the plain run are out
  // already, and the tree variant never added any.
  for (auto& body : bodies) world.removeRigidBody(body.get());
  for (auto& box : boxes) world.removeCollisionObject(box.get());
  for (std::size_t i = 0; i < pickups.size(); ++i) {
    if (plain && !taken[i]) world.removeCollisionObject(pickups[i].get());
  }
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"The racer workload: one physics step cost on the engine or on Bullet by hand"};
  int racers = 32;
  int steps = 3000;
  std::string impl = "jetstack";
  int rebuilds = 0;
  std::string assets = JETSTACK_BENCH_DATA;
  app.add_option("--racers", racers, "racers in the race")->check(CLI::Range(1, 4096));
  app.add_option("--steps", steps, "physics steps of 0.02 s")->check(CLI::Range(1, 10000000));
  app.add_option("--impl", impl, "jetstack, bullet or bullet-plain")
      ->check(CLI::IsMember({"jetstack", "bullet", "bullet-plain"}));
  app.add_option("--rebuilds", rebuilds, "level starts to time after the race: the course unloaded and built again")
      ->check(CLI::Range(0, 1000000));
  app.add_option("--assets", assets, "folder of the workload's templates")->check(CLI::ExistingDirectory);
  CLI11_PARSE(app, argc, argv);
  // Rejected before the race, so a long run is not wasted on an option that would be ignored.
  if (rebuilds > 0 && impl != "jetstack") {
    std::fprintf(stderr, "racer_workload: --rebuilds times the engine's level start; it needs --impl jetstack\n");
    return 1;
  }

  Result result;
  double rebuildUs = 0;
  try {
    if (impl == "jetstack") {
      // Loaded once, outside the timings, and shared by the race and the rebuilds.
      const WorkloadData data(assets);
      result = RunEngine(racers, steps, data);
      if (rebuilds > 0) rebuildUs = RunRebuilds(rebuilds, data);
    } else {
      result = RunBullet(racers, steps, impl == "bullet-plain");
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "racer_workload: %s\n", error.what());
    return 1;
  }
  // The object is left open for the optional rebuild fields, and the final print closes it. `impl`
  // needs no escaping because the option accepts three fixed words. A wall of 0.15 s over 3000
  // steps gives usPerStep 50.
  std::string line = fmt::format(R"({{"impl":"{}","n":{},"steps":{},"wall":{:.4f},"usPerStep":{:.2f},"moving":{},)"
                                 R"("taken":{},"meanZ":{:.2f})",
                                 impl, racers, steps, result.wall, result.wall / steps * 1e6, result.moving,
                                 result.taken, result.meanZ);
  if (rebuilds > 0) line += fmt::format(R"(,"rebuilds":{},"rebuildUs":{:.1f})", rebuilds, rebuildUs);
  std::printf("%s}\n", line.c_str());
  std::fprintf(stderr, "racer_workload: %zu heap allocations after the first step\n", result.allocationsAfterFirst);
  return 0;
}
