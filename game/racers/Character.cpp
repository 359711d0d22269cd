/*
 * Moves a racer in each physics step: it turns towards the wanted heading, then Move() sets the
 * speed and decides between running, flying and falling by casting rays for ground. Callers only
 * request a heading or set the racer going; the step carries it out. The flight flags and
 * lastGroundHeight carry over between steps, and jetpack, gravity and animation are switched where
 * the flags change. Trigger contacts collect fuel or finish the race, and the gameplay manager is
 * told of pickups, finishes and deaths.
 */
#include "game/racers/Character.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "engine/anim/AnimationStateMachine.h"
#include "engine/core/Engine.h"
#include "engine/core/Errors.h"
#include "engine/core/MathUtils.h"
#include "engine/data/Reflection.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RaycastHit.h"
#include "engine/physics/Rigidbody.h"
#include "game/level/Goal.h"
#include "game/race/GameplayManager.h"
#include "game/racers/Fuel.h"
#include "game/racers/Jetpack.h"

namespace game {

namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr glm::vec3 kForward(0.0f, 0.0f, 1.0f);
constexpr glm::vec3 kDown(0.0f, -1.0f, 0.0f);
// Share of the fall time the landing prediction looks ahead.
constexpr float kLandingLookAhead = 0.75f;

// wanted - current brought into (-180, 180]; in double, so that a remaining turn of exactly one step's worth comes
// out exact either way round.
float ShortestDifference(float current, float wanted) {
  // From 350 to 10 the raw difference is -340, which becomes a turn of +20. Exactly half a turn
  // comes out as +180 from either side.
  double d = std::fmod(static_cast<double>(wanted) - static_cast<double>(current), 360.0);
  if (d <= -180.0) {
    d += 360.0;
  } else if (d > 180.0) {
    d -= 360.0;
  }
  return static_cast<float>(d);
}

// An empty text means the value is fine; NaN and infinity are reported along with negative
// numbers.
std::string RateProblem(float value) {
  return value >= 0.0f && std::isfinite(value) ? std::string() : fmt::format("{} is not a value >= 0", value);
}

void CheckCharacterValues(const Character& character, engine::FieldProblems& problems) {
  problems.Check("rotationSpeed", "Character::rotationSpeed", RateProblem(character.rotationSpeed));
  problems.Check("runSpeed", "Character::runSpeed", RateProblem(character.runSpeed));
  problems.Check("flySpeed", "Character::flySpeed", RateProblem(character.flySpeed));
  problems.Check("flyAcceleration", "Character::flyAcceleration", RateProblem(character.flyAcceleration));
  problems.Check("flyDeceleration", "Character::flyDeceleration", RateProblem(character.flyDeceleration));
  problems.Check("flyLiftSpeed", "Character::flyLiftSpeed", RateProblem(character.flyLiftSpeed));
}

}  // namespace

// Built once, on the first call. The strings are the names designer data refers to, so they must
// stay as they are when a member is renamed.
const engine::TypeInfo& Character::StaticType() {
  static const engine::TypeInfo type = engine::TypeInfo::Builder<Character>("Character")
                                           .Field("rotationSpeed", &Character::rotationSpeed)
                                           .Field("runSpeed", &Character::runSpeed)
                                           .Field("flySpeed", &Character::flySpeed)
                                           .Field("flyAcceleration", &Character::flyAcceleration)
                                           .Field("flyDeceleration", &Character::flyDeceleration)
                                           .Field("flyLiftSpeed", &Character::flyLiftSpeed)
                                           .Field("flyHeight", &Character::flyHeight)
                                           .Field("moving", &Character::moving)
                                           .Field("groundLayerMask", &Character::groundLayerMask)
                                           .Field("animationResetTrigger", &Character::animationResetTrigger)
                                           .Field("animationFlyParameter", &Character::animationFlyParameter)
                                           .Field("animationFallParameter", &Character::animationFallParameter)
                                           .Field("animationSpeedParameter", &Character::animationSpeedParameter)
                                           .Field("animationSpeedMultiplier", &Character::animationSpeedMultiplier)
                                           .Check(&CheckCharacterValues)
                                           .Build();
  return type;
}

// Fetched at each use instead of being kept. The operation is the name shown in the error, so
// helpers such as Move() pass the callback they work for.
GameplayManager& Character::Manager(const char* operation) const {
  GameplayManager* manager = GameplayManager::Instance().Get();
  if (!manager) {
    throw engine::InvalidOperationError(
        fmt::format("Character::{}(): {}: no GameplayManager is registered", operation, OwnerDescription()));
  }
  return *manager;
}

void Character::OnCreate() {
  animator = GetComponentInChildren<engine::AnimationStateMachine>();
  // The body must be on this very object, while the animator and the jetpack may be on a
  // descendant.
  rb = GetComponent<engine::Rigidbody>();
  jetpack = GetComponentInChildren<Jetpack>();
}

void Character::OnFirstFrame() {
  const glm::vec3 position = rb->Position();
  // Without ground below, the racer's own height serves as the ground level for the flight height
  // and the death limit.
  lastGroundHeight = position.y;
  float distance;
  if (IsOverGround(position, distance)) lastGroundHeight = position.y - distance;
}

// Puts the flags, tank, body and animator back together, since the physics step mostly acts on
// changes of the flags and would not correct a leftover by itself.
void Character::ResetState(const glm::vec3& position, float angle) {
  moving = false;
  rotating = false;
  isFlying = false;
  isFalling = false;
  currentSpeed = 0.0f;

  Jetpack& pack = *jetpack;
  pack.ConsumeFuel(pack.FuelDuration());
  pack.SetEngineOn(false);

  engine::Rigidbody& body = *rb;
  body.SetVelocity(glm::vec3(0.0f));
  body.SetAngularVelocity(glm::vec3(0.0f));
  body.SetPosition(position);
  body.SetRotation(engine::HeadingToRotation(angle));
  // Flight switches gravity off, and a reset can come in the middle of it.
  body.SetUseGravity(true);
  // Replaces the whole set of constraints, which also releases the x and z frozen at the goal.
  body.SetConstraints(engine::RigidbodyConstraints::FreezeRotation);

  engine::AnimationStateMachine& animation = *animator;
  animation.SetBool(animationFlyParameter, false);
  animation.SetBool(animationFallParameter, false);
  animation.SetFloat(animationSpeedParameter, 0.0f);
  animation.SetTrigger(animationResetTrigger);

  // Measures the ground at the new place, so it has to follow SetPosition().
  OnFirstFrame();
}

void Character::ResetState(const glm::vec3& position, const glm::vec3& direction) {
  ResetState(position, AngleFromDirection(direction));
}

void Character::OnGameStart() { moving = true; }

// Only stores the request; OnPhysicsStep() does the turning. A later call replaces an unfinished
// one.
void Character::RotateTo(float angle) {
  wantedAngle = angle;
  rotating = true;
}

void Character::RotateTo(const glm::vec3& direction) { RotateTo(AngleFromDirection(direction)); }

float Character::AngleFromDirection(const glm::vec3& direction) { return engine::DirectionHeading(direction); }

bool Character::IsOverGround(const glm::vec3& position, float& distance) const {
  engine::RaycastHit hit;
  // Starting one unit higher still finds ground when the position is level with it or slightly
  // below. At 0.2 under the surface the hit distance is 0.8 and the result -0.2, which puts
  // lastGroundHeight exactly on the surface.
  const glm::vec3 origin(position.x, position.y + 1.0f, position.z);
  if (GetEngine().GetSystem<engine::PhysicsWorld>().Raycast(origin, kDown, hit, engine::PhysicsWorld::Unlimited,
                                                            groundLayerMask.value,
                                                            engine::QueryTriggerInteraction::Ignore)) {
    distance = hit.distance - 1.0f;
    return true;
  }
  distance = kInfinity;
  return false;
}

// Solves d = v·t + a·t²/2 for a fall, with d, v and a pointing down as negative numbers: d = -5, v
// = 0, a = -10 gives (0 - 10) / -10 = 1 s.
float Character::HitTime(float d, float v, float a) { return (-v - std::sqrt(v * v + 2.0f * a * d)) / a; }

bool Character::WillLandOnGround(const glm::vec3& position, const glm::vec3& velocity) const {
  const float d = lastGroundHeight - rb->Position().y;
  // An upward speed counts as zero, so the prediction assumes the fall starts now.
  const float v = std::min(velocity.y, 0.0f);
  const float a = GetEngine().GetSystem<engine::PhysicsWorld>().Gravity().y;
  // A fall of 1 s is looked at 0.75 s ahead; at 10 units/s the ray goes down 7.5 units in front of
  // the racer.
  float t = HitTime(d, v, a) * kLandingLookAhead;
  // Zero gravity, or a racer already below the last ground, can give NaN here; the ray then goes
  // straight down from the current place.
  if (!std::isfinite(t)) t = 0.0f;
  float ignored;
  return IsOverGround({position.x + velocity.x * t, position.y, position.z + velocity.z * t}, ignored);
}

bool Character::CanPickUp(const engine::Ref<Fuel>& fuel) { return fuel != nullptr && !fuel->PickedUp(); }

void Character::OnPhysicsStep() {
  const float dt = static_cast<float>(GetEngine().FixedDeltaTime());

  glm::quat rotation = rb->Rotation();
  if (rotating) {
    const float yaw = engine::RotationToHeading(rotation);
    const float delta = ShortestDifference(yaw, wantedAngle);
    // At 180 degrees per second and a step of 0.02 s this is 3.6 degrees.
    const float maxTurn = dt * rotationSpeed;
    float turned;
    // Inclusive: a remaining turn of exactly one step's worth ends on the wanted heading.
    if (-maxTurn <= delta && delta <= maxTurn) {
      turned = wantedAngle;
      rotating = false;
    } else {
      turned = yaw + (delta > 0.0f ? maxTurn : -maxTurn);
    }
    rotation = engine::HeadingToRotation(turned);
    rb->MoveRotation(rotation);
  }

  // Kept from before Move(), which overwrites both flags; changes can be told only against these
  // copies.
  const bool wasFlying = isFlying;
  const bool wasFalling = isFalling;
  if (moving) {
    // Gets the turned rotation instead of reading the body's, so the racer already runs along the
    // new heading in this step.
    Move(rotation, dt, wasFlying);
  } else {
    // A racer that stopped keeps its velocity, gravity, flight state and flames.
    currentSpeed = 0.0f;
  }

  engine::AnimationStateMachine& animation = *animator;
  if (isFalling != wasFalling) animation.SetBool(animationFallParameter, isFalling);
  // In the air the speed parameter keeps its last running value.
  if (!isFlying && !isFalling) animation.SetFloat(animationSpeedParameter, animationSpeedMultiplier * currentSpeed);
}

void Character::Move(const glm::quat& rotation, float dt, bool wasFlying) {
  engine::Rigidbody& body = *rb;
  Jetpack& pack = *jetpack;

  if (wasFlying) {
    currentSpeed = std::min(currentSpeed + dt * flyAcceleration, flySpeed);
  } else {
    // Braking from flight is gradual, but a racer slower than runSpeed, such as one starting from
    // 0, gets the full running speed at once.
    currentSpeed = std::max(currentSpeed - dt * flyDeceleration, runSpeed);
  }

  glm::vec3 forward = rotation * kForward;
  // Flattens a tilted heading and restores its length, so a tilt does not slow the racer. Facing
  // straight up or down leaves no horizontal direction and so no horizontal speed.
  if (forward.y != 0.0f) {
    forward.y = 0.0f;
    const float length = glm::length(forward);
    if (length > 0.0f) forward /= length;
  }
  const float hx = forward.x * currentSpeed;
  const float hz = forward.z * currentSpeed;

  float vy = body.Velocity().y;
  const glm::vec3 p = body.Position();

  float distance;
  // Ground at any depth below wins over the other cases, so flight happens only over gaps. The
  // manager is asked only once the tank is empty; with preventLosing set, flight continues without
  // fuel.
  if (IsOverGround(p, distance)) {
    lastGroundHeight = p.y - distance;
    isFlying = false;
    isFalling = false;
  } else if ((pack.FuelDuration() <= 0.0f && !Manager("OnPhysicsStep").preventLosing) ||
             WillLandOnGround(p, {hx, vy, hz})) {
    isFlying = false;
    isFalling = true;
  } else {
    isFlying = true;
    isFalling = false;
    // Climbs to the flight height at up to flyLiftSpeed; from above it comes down to it within the step.
    vy = std::min((lastGroundHeight + flyHeight - p.y) / dt, flyLiftSpeed);
    pack.ConsumeFuel(dt);
  }

  // In flight the line above dictates the vertical speed, and gravity would pull against it.
  if (isFlying != wasFlying) body.SetUseGravity(!isFlying);
  // Outside flight this step never lifts the racer.
  body.SetVelocity({hx, !isFlying && vy > 0.0f ? 0.0f : vy, hz});

  if (isFlying) {
    if (!wasFlying) {
      pack.SetEngineOn(true);
      animator->SetBool(animationFlyParameter, true);
    }
    return;
  }
  // lastGroundHeight is not updated over a gap, so the drop is measured from the ground the racer
  // left. Clearing `moving` keeps Move() from running again and reporting the same death twice.
  if (p.y < lastGroundHeight - LoseGameHeight) {
    moving = false;
    Manager("OnPhysicsStep").OnCharacterDeath(*this);
  }
  if (wasFlying) {
    pack.SetEngineOn(false);
    animator->SetBool(animationFlyParameter, false);
  }
}

void Character::OnTriggerContact(engine::Collider& other) {
  engine::SceneObject& object = other.GetSceneObject();
  Fuel* fuel = object.GetComponentInParent<Fuel>();
  if (fuel && CanPickUp(fuel)) {
    // Marked before the fuel is added and the manager told, so a further contact with this pickup
    // finds it taken.
    fuel->SetPickedUp();
    jetpack->AddFuel(*fuel);
    Manager("OnTriggerContact").OnCharacterPickUp(*this);
    return;
  }
  // Also reached with a pickup already taken, which then counts only if it belongs to a goal.
  if (object.GetComponentInParent<Goal>() == nullptr) return;
  moving = false;
  // Clearing `moving` alone would leave the racer its velocity. Freezing x and z stops it on the
  // spot, while y stays free so that it can still drop to the ground.
  rb->SetConstraints(engine::RigidbodyConstraints::FreezeRotation | engine::RigidbodyConstraints::FreezePositionX |
                     engine::RigidbodyConstraints::FreezePositionZ);
  Manager("OnTriggerContact").OnCharacterFinish(*this);
}

}  // namespace game
