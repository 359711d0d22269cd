/*
 * Chooses where a computer racer heads and leaves turning, running and flying to the base class. A
 * timed coroutine, trigger contacts and the physics step all lead to RecalcDirection(), which
 * settles the target waypoint first and then the steering point, on a pickup or on that waypoint.
 * Each physics step turns the steering point into a wanted heading just before the base step uses
 * it. The target waypoint doubles as the on switch: while it is empty the bot neither recalculates
 * nor steers, and the coroutine ends after its wait.
 */
#include "game/racers/BotCharacter.h"

#include <fmt/format.h>

#include <cmath>
#include <glm/geometric.hpp>
#include <string>

#include "engine/core/Errors.h"
#include "engine/core/MathUtils.h"
#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/data/Reflection.h"
#include "engine/physics/Collider.h"
#include "engine/physics/QueryTriggerInteraction.h"
#include "engine/physics/RaycastHit.h"
#include "engine/physics/Rigidbody.h"
#include "game/helpers/PhysicsUtils.h"
#include "game/helpers/TaskUtils.h"
#include "game/level/Course.h"
#include "game/level/Waypoint.h"
#include "game/race/GameplayManager.h"
#include "game/racers/Fuel.h"
#include "game/racers/Jetpack.h"

namespace game {

namespace {

using SceneHelpers::PhysicsUtils;

// All bits set, so the overlap query filters out no layer.
constexpr int kEveryLayer = -1;
// In two's complement -5 has every bit set except bit 2, so the forward cast passes over that one
// layer.
constexpr int kEveryLayerButTwo = -5;
constexpr int kReportTriggers = static_cast<int>(engine::QueryTriggerInteraction::Collide);
// Each wait of the timed loop lies in [kWaitLow, kWaitHigh] × recalcTime, so bots do not recalculate in lockstep.
constexpr float kWaitLow = 0.9f;
constexpr float kWaitHigh = 1.1f;

// Each call uses up one draw of the shared generator, so adding, removing or reordering calls
// changes every later random result.
bool Chance(float probability) { return engine::Random::Value() <= probability; }

float HorizontalSquared(const glm::vec3& a, const glm::vec3& b) {
  const float dx = a.x - b.x;
  const float dz = a.z - b.z;
  return dx * dx + dz * dz;
}

// Returns an empty text for an acceptable value. NaN fails the comparison and infinity fails
// isfinite(), so both are reported like negative numbers.
std::string AtLeastZero(float value, const char* what) {
  return value >= 0.0f && std::isfinite(value) ? std::string() : fmt::format("{} is not {} >= 0", value, what);
}

std::string ChanceProblem(float value) {
  return value >= 0.0f && value <= 1.0f ? std::string() : fmt::format("{} is not a chance in [0, 1]", value);
}

void CheckBotValues(const BotCharacter& bot, engine::FieldProblems& problems) {
  problems.Check("recalcTime", "BotCharacter::recalcTime", AtLeastZero(bot.recalcTime, "a time"));
  problems.Check("targetFuelProbability", "BotCharacter::targetFuelProbability",
                 ChanceProblem(bot.targetFuelProbability));
  problems.Check("recalcInvalidTargetProbability", "BotCharacter::recalcInvalidTargetProbability",
                 ChanceProblem(bot.recalcInvalidTargetProbability));
  problems.Check("skipWaypointsProbability", "BotCharacter::skipWaypointsProbability",
                 ChanceProblem(bot.skipWaypointsProbability));
  problems.Check("checkForwardFuelMaxDistance", "BotCharacter::checkForwardFuelMaxDistance",
                 AtLeastZero(bot.checkForwardFuelMaxDistance, "a distance"));
  problems.Check("checkWayFuelMinDistance", "BotCharacter::checkWayFuelMinDistance",
                 AtLeastZero(bot.checkWayFuelMinDistance, "a distance"));
  problems.Check("checkWayFuelMaxAngle", "BotCharacter::checkWayFuelMaxAngle",
                 AtLeastZero(bot.checkWayFuelMaxAngle, "an angle"));
  problems.Check("checkWayFuelMaxDeviationDistance", "BotCharacter::checkWayFuelMaxDeviationDistance",
                 AtLeastZero(bot.checkWayFuelMaxDeviationDistance, "a distance"));
}

}  // namespace

// Built once, on the first call. The strings are the keys designer data uses, so renaming one
// breaks data that sets it; Base<Character>() brings in the inherited fields.
const engine::TypeInfo& BotCharacter::StaticType() {
  static const engine::TypeInfo type =
      engine::TypeInfo::Builder<BotCharacter>("BotCharacter")
          .Base<Character>()
          .Field("recalcTime", &BotCharacter::recalcTime)
          .Field("targetFuelProbability", &BotCharacter::targetFuelProbability)
          .Field("recalcInvalidTargetProbability", &BotCharacter::recalcInvalidTargetProbability)
          .Field("skipWaypointsProbability", &BotCharacter::skipWaypointsProbability)
          .Field("checkForwardFuelMaxDistance", &BotCharacter::checkForwardFuelMaxDistance)
          .Field("checkWayFuelMinDistance", &BotCharacter::checkWayFuelMinDistance)
          .Field("checkWayFuelMaxAngle", &BotCharacter::checkWayFuelMaxAngle)
          .Field("checkWayFuelMaxDeviationDistance", &BotCharacter::checkWayFuelMaxDeviationDistance)
          .Check(&CheckBotValues)
          .Build();
  return type;
}

// Looks the course up on each call instead of keeping it, so a change of the current course takes
// effect at the next lookup.
const std::vector<engine::Ref<Waypoint>>& BotCharacter::Waypoints(const char* operation) const {
  GameplayManager* manager = GameplayManager::Instance().Get();
  if (!manager) {
    throw engine::InvalidOperationError(
        fmt::format("BotCharacter::{}(): {}: no GameplayManager is registered", operation, OwnerDescription()));
  }
  Course* course = manager->CurrentCourse().Get();
  if (!course) {
    throw engine::InvalidOperationError(fmt::format(
        "BotCharacter::{}(): {}: the gameplay manager has no current course", operation, OwnerDescription()));
  }
  return course->Waypoints();
}

Waypoint& BotCharacter::WaypointAt(const char* operation, std::int32_t index) const {
  const std::vector<engine::Ref<Waypoint>>& waypoints = Waypoints(operation);
  // The sign is tested before the cast, since a negative index would turn into a huge unsigned
  // one.
  if (index < 0 || static_cast<std::size_t>(index) >= waypoints.size()) {
    throw engine::IndexOutOfRangeError(fmt::format("BotCharacter::{}(): {}: waypoint {} is outside the course's {}",
                                                   operation, OwnerDescription(), index, waypoints.size()));
  }
  Waypoint* waypoint = waypoints[static_cast<std::size_t>(index)].Get();
  if (!waypoint) {
    throw engine::MissingReferenceError(
        fmt::format("BotCharacter::{}(): {}: waypoint {} has been destroyed", operation, OwnerDescription(), index));
  }
  return *waypoint;
}

const engine::Collider& BotCharacter::WaypointCollider(const char* operation, const Waypoint& waypoint) const {
  const engine::Collider* collider = waypoint.GetComponent<engine::Collider>();
  if (!collider) {
    throw engine::MissingReferenceError(fmt::format("BotCharacter::{}(): {}: waypoint {} ({}) has no collider",
                                                    operation, OwnerDescription(), waypoint.Index(),
                                                    waypoint.GetSceneObject().Name()));
  }
  return *collider;
}

void BotCharacter::OnGameStart() { RunSteering().Forget(OwnerDescription()); }

engine::Task<> BotCharacter::RunSteering() {
  // The bot can be destroyed during a wait. The loop tests this reference before targetWaypoint,
  // which is a member of the bot and must not be read once the bot is gone.
  const engine::Ref<BotCharacter> self(this);
  Character::OnGameStart();
  // A bot that its template holds still becomes simulated.
  rb->SetIsKinematic(false);
  // No waypoint has index -1, so the first recalculation does not take waypoint 0 for one already
  // touched.
  lastWaypoint = -1;
  // Throws on a course without waypoints. By then the base start has run and the body is dynamic,
  // so the racer moves on without steering.
  targetWaypoint = &WaypointAt("OnGameStart", 0);
  while (self != nullptr && targetWaypoint != nullptr) {
    RecalcDirection();
    co_await SceneHelpers::TaskUtils::WaitForSeconds(
        engine::Random::Range(recalcTime * kWaitLow, recalcTime * kWaitHigh));
  }
}

// targetPosition keeps its old value: OnPhysicsStep() does not steer without a target waypoint,
// and RunSteering() recalculates right after setting one.
void BotCharacter::ResetState(const glm::vec3& position, float angle) {
  Character::ResetState(position, angle);
  targetingFuel = false;
  targetWaypoint.Reset();
  targetFuel.Reset();
}

void BotCharacter::OnPhysicsStep() {
  if (targetWaypoint != nullptr) {
    // The chance comes last, so a draw is used only in steps where the pickup is really gone. At
    // 0.5 the bot reacts on average in the second such step and until then heads for the old
    // point.
    if (targetingFuel && !CanPickUp(targetFuel) && Chance(recalcInvalidTargetProbability)) {
      targetingFuel = false;
      RecalcDirection();
    }
    SetDirection();
  }
  Character::OnPhysicsStep();
}

void BotCharacter::SetDirection() {
  const glm::vec3 p = rb->Position();
  // targetPosition is a ground-plane pair, so its y holds world z.
  RotateTo(glm::vec3(targetPosition.x - p.x, 0.0f, targetPosition.y - p.z));
}

void BotCharacter::OnTriggerContact(engine::Collider& other) {
  engine::SceneObject& object = other.GetSceneObject();
  // Before the base contact takes it, so that this very pickup still counts as available.
  const Fuel* fuel = object.GetComponent<Fuel>();
  // The reference must be cleared before recalculating: the pickup is still available, and
  // RecalcDirection() could otherwise keep it as a target still ahead.
  if (fuel && targetFuel == fuel) {
    targetFuel.Reset();
    targetingFuel = false;
    RecalcDirection();
  }

  Character::OnTriggerContact(other);

  const Waypoint* waypoint = object.GetComponent<Waypoint>();
  if (!waypoint) return;
  // Any waypoint touched is recorded, not just the target. Touching another one only re-aims the
  // bot, because ChooseTargetWaypoint() advances only when the index matches the target's.
  lastWaypoint = waypoint->Index();
  const std::size_t count = Waypoints("OnTriggerContact").size();
  // Signed 64-bit arithmetic keeps count - 1 from wrapping when the list is empty. With five
  // waypoints, indices 0 to 3 recalculate and 4 ends the steering.
  if (static_cast<std::int64_t>(lastWaypoint) < static_cast<std::int64_t>(count) - 1) {
    RecalcDirection();
  } else {
    targetWaypoint.Reset();  // the course's last waypoint: steering ends
  }
}

void BotCharacter::RecalcDirection() {
  if (targetWaypoint == nullptr) return;

  // A targeted pickup still ahead of the bot, on its way to the waypoint, is kept (3D distances to the transforms).
  if (CanPickUp(targetFuel)) {
    const glm::vec3 body = rb->Position();
    const glm::vec3 waypointPosition = targetWaypoint->GetTransform().Position();
    const glm::vec3 fuelPosition = targetFuel->GetTransform().Position();
    const glm::vec3 toBody = body - waypointPosition;
    const glm::vec3 toFuel = fuelPosition - waypointPosition;
    // With the pickup 6 units from the waypoint, a bot 10 units away keeps it and one 5 units away
    // drops it. Keeping it returns before the waypoint choice and uses no random draw.
    if (glm::dot(toBody, toBody) > glm::dot(toFuel, toFuel)) return;
    targetFuel.Reset();
  }

  // Must precede both probes: the way probe and the fallback aim at the waypoint chosen here.
  ChooseTargetWaypoint();

  // Forward probe: no distance or angle test, so a pickup the sphere overlaps at its start counts too.
  const glm::vec3 p = rb->Position();
  const glm::vec3 c = rb->CenterOfMass();
  // The sphere's radius equals its centre's height above the body position, so its lowest point is
  // level with that position. The hits lie in a shared buffer; the loop must not start another
  // PhysicsUtils query while reading them.
  for (const engine::RaycastHit& hit : PhysicsUtils::SphereCastNonAlloc(
           p + c, c.y, GetTransform().Forward(), checkForwardFuelMaxDistance, kEveryLayerButTwo, kReportTriggers)) {
    const engine::Collider* collider = hit.collider.Get();
    if (!collider) continue;
    Fuel* candidate = collider->GetComponentInParent<Fuel>();
    if (!candidate || !CanPickUp(candidate)) continue;
    // A refused pickup is only passed over; the next hit gets its own draw, and the way probe may
    // still offer this one again.
    if (!Chance(targetFuelProbability)) continue;
    targetFuel = candidate;
    targetPosition = PickPosition(*collider);
    targetingFuel = true;
    return;
  }

  // Way probe: a sphere reaching horizontally from the waypoint's centre to checkWayFuelMinDistance short of the bot.
  const engine::Collider& waypointCollider = WaypointCollider("RecalcDirection", *targetWaypoint);
  const glm::vec3 b = waypointCollider.Bounds().center;
  const glm::vec2 w(b.x - p.x, b.z - p.z);
  const float minDistanceSquared = checkWayFuelMinDistance * checkWayFuelMinDistance;
  // The strict test also keeps d above zero for the division below and makes the radius positive.
  if (glm::dot(w, w) > minDistanceSquared) {
    const float d = glm::length(w);
    const float r = (d - checkWayFuelMinDistance) * 0.5f;
    // With d = 9 and a minimum distance of 1, r is 4 and the centre lies 4/9 of the way from the
    // waypoint to the bot. The sphere then spans horizontally from the waypoint's centre to 8
    // units from it, 1 short of the bot.
    const glm::vec3 s = b + (p - b) * (r / d);
    const glm::vec3 way(w.x, 0.0f, w.y);
    for (const engine::Ref<engine::Collider>& each :
         PhysicsUtils::OverlapSphereNonAlloc(s, r, kEveryLayer, kReportTriggers)) {
      const engine::Collider* collider = each.Get();
      if (!collider) continue;
      Fuel* candidate = collider->GetComponentInParent<Fuel>();
      if (!candidate || !CanPickUp(candidate)) continue;
      // Drawn before the geometric tests: every available pickup in the sphere uses one draw.
      if (!Chance(targetFuelProbability)) continue;
      const glm::vec3 g = collider->Bounds().center;
      const glm::vec2 v(g.x - p.x, g.z - p.z);
      if (glm::dot(v, v) < minDistanceSquared) continue;
      // Both directions have a zero y, so a pickup's height does not count against it.
      if (engine::Angle(way, glm::vec3(v.x, 0.0f, v.y)) > checkWayFuelMaxAngle) continue;
      const float detour = glm::length(v) + std::sqrt(HorizontalSquared(g, b));
      // Compares the two legs over the pickup with the direct way. With d = 9 and a deviation of
      // 2, legs of 5 and 5 pass this test with 10, while 6 and 6 fail with 12.
      if (detour > d + checkWayFuelMaxDeviationDistance) continue;
      targetFuel = candidate;
      targetPosition = PickPosition(*collider);
      targetingFuel = true;
      return;
    }
  }

  // targetFuel may still name a pickup already taken; clearing targetingFuel keeps OnPhysicsStep()
  // from reacting to it.
  targetPosition = PickPosition(waypointCollider);
  targetingFuel = false;
}

void BotCharacter::ChooseTargetWaypoint() {
  // The bot has touched its target: on to the next one. The target is then never the course's last waypoint,
  // whose touch clears the target instead.
  if (targetWaypoint->Index() == lastWaypoint) {
    // Relies on Waypoint::Index() being the waypoint's position in the course's list, as the loop
    // below does.
    targetWaypoint = &WaypointAt("ChooseTargetWaypoint", targetWaypoint->Index() + 1);
  }
  const float fuel = jetpack->FuelDuration();
  // Leaves before the draw, so an empty tank uses none.
  if (fuel <= 0.0f) return;
  if (!Chance(skipWaypointsProbability)) return;

  // The horizontal distance the tank lasts at top flight speed; the farthest waypoint strictly within it wins.
  const float reach = fuel * flySpeed;
  const float reachSquared = reach * reach;
  const glm::vec3 q = rb->Position();
  const std::int32_t last = static_cast<std::int32_t>(Waypoints("ChooseTargetWaypoint").size()) - 1;
  // Walks back from the end of the course, so the first match is the one farthest along it by
  // index. Distance is measured straight from the bot, not along the course; without a match the
  // target stays.
  for (std::int32_t i = last; i > targetWaypoint->Index(); --i) {
    Waypoint& waypoint = WaypointAt("ChooseTargetWaypoint", i);
    if (HorizontalSquared(q, waypoint.GetTransform().Position()) < reachSquared) {
      targetWaypoint = &waypoint;
      return;
    }
  }
}

// Scales a point of the unit disc by the half-size: around centre (10, 20) with e = 2, a draw of
// (0.5, -0.5) gives (11, 19).
glm::vec2 BotCharacter::PickPosition(const engine::Collider& target) const {
  const engine::Bounds bounds = target.Bounds();
  const float e = bounds.extents.x;  // serves both axes: a disc, whatever the collider's depth
  const glm::vec2 u = engine::Random::InsideUnitCircle();
  return {bounds.center.x + u.x * e, bounds.center.z + u.y * e};
}

}  // namespace game
