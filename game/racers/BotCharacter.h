#pragma once

#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/tasks/Task.h"
#include "game/racers/Character.h"

namespace engine {
class Collider;
class TypeInfo;
}  // namespace engine

namespace game {

class Fuel;
class Waypoint;

// A computer racer: a Character that steers itself along the waypoints of the gameplay manager's current course and
// makes detours for fuel. It stays idle until OnGameStart(); from then on it has one steering point on the ground
// plane and asks for the heading towards it before every base physics step.
//
//   {"type": "BotCharacter", "recalcTime": 1, "targetFuelProbability": 0.5, "skipWaypointsProbability": 0.5, ...}
//
// The steering point is chosen again about every recalcTime seconds and at once when the bot touches a waypoint or
// its targeted pickup, or finds that pickup gone. It aims at a pickup straight ahead (a sphere cast of radius
// CenterOfMass().y along the bot's forward axis), else at a pickup that needs only a small detour on the way to the
// target waypoint (a sphere overlap between the two), else at a random point of the target waypoint's collider.
// Before the fuel probes it may skip ahead to the farthest waypoint its fuel carries it to at flySpeed.
//
// Random draws come from the engine's shared generator, in this order and number: a chance p succeeds when
// Random::Value() <= p. Per recalculation (none when it keeps a targeted pickup still ahead): one draw for the
// skip-ahead (only with fuel in the tank), one per available pickup the forward probe meets and then one per available
// pickup in the way probe's sphere (until one is accepted), and a point of the unit disc for the steering point. Per
// physics step while the targeted pickup is gone: one draw. Per wait of the timed loop: one value in [0.9, 1.1] ×
// recalcTime.
//
// Every waypoint of the course carries a collider on its own object; a missing one, or a course without
// waypoints, is an error that ends the operation (inside the timed loop it ends the loop, reported under the bot's
// name, and the bot keeps its last steering point). Designer data keeps the chances in [0, 1] and the time,
// distances and angle >= 0; loading refuses others, naming the field.
//
// The physics step and the trigger contacts allocate nothing: both probes use the shared buffers of
// SceneHelpers::PhysicsUtils. The timed loop's waits run on the helper host (SceneHelpers::TaskUtils).
class BotCharacter : public Character {
 public:
  static const engine::TypeInfo& StaticType();

  float recalcTime = 1.0f;                      // s; mean period of the timed recalculation
  float targetFuelProbability = 0.5f;           // chance, per candidate pickup, of going for it
  float recalcInvalidTargetProbability = 0.5f;  // chance, per physics step, of recalculating once the target is gone
  float skipWaypointsProbability = 0.5f;        // chance, per recalculation, of trying to skip waypoints
  float checkForwardFuelMaxDistance = 1.0f;     // units; length of the forward probe
  float checkWayFuelMinDistance = 1.0f;  // units; horizontal distance to the waypoint at or below which the way probe
                                         // does not run, and to a pickup below which it is not accepted
  float checkWayFuelMaxAngle = 10.0f;    // deg; largest angle between the way to the waypoint and to a pickup
  float checkWayFuelMaxDeviationDistance = 2.0f;  // units; largest extra path length of a detour over a pickup

  // Base reset, then no target waypoint, no targeted pickup: the timed loop ends after its current wait.
  // LastWaypoint() is kept.
  void ResetState(const glm::vec3& position, float angle) override;
  using Character::ResetState;
  // Base start, the body made dynamic, LastWaypoint() := -1, the target the course's first waypoint; then the timed
  // loop starts (its first recalculation runs at once) and runs until the bot is destroyed or has no target after a
  // wait. Each call starts one more loop. An error ends the loop and is reported under the bot's name.
  void OnGameStart() override;

  // The waypoint it heads for; none before the start, after the last waypoint and after a reset.
  const engine::Ref<Waypoint>& TargetWaypoint() const { return targetWaypoint; }
  // The pickup it goes for, if any.
  const engine::Ref<Fuel>& TargetFuel() const { return targetFuel; }
  // The steering point: world x and z.
  glm::vec2 TargetPosition() const { return targetPosition; }
  // The steering point belongs to TargetFuel(), not to the waypoint.
  bool TargetingFuel() const { return targetingFuel; }
  // Index of the last waypoint touched; -1 since the start.
  std::int32_t LastWaypoint() const { return lastWaypoint; }

 protected:
  // With a target waypoint: a targeted pickup found gone recalculates with recalcInvalidTargetProbability (else
  // the bot tries again next step), then the heading towards the steering point is asked for. Then the base step.
  void OnPhysicsStep() override;
  // The targeted pickup (on the other collider's own object) recalculates before the base contact takes it; then
  // the base contact; then a waypoint on that object is recorded and recalculates, or, the course's last one, ends
  // the steering.
  void OnTriggerContact(engine::Collider& other) override;

 private:
  // OnGameStart()'s work: a routine across frames.
  engine::Task<> RunSteering();
  void RecalcDirection();
  void ChooseTargetWaypoint();
  // A uniformly random point (world x, z) in the disc of the target's world bounds' half-size along x around its
  // centre.
  glm::vec2 PickPosition(const engine::Collider& target) const;
  void SetDirection();

  // The current course's waypoints; InvalidOperationError without a manager or course.
  const std::vector<engine::Ref<Waypoint>>& Waypoints(const char* operation) const;
  // W[index], checked: IndexOutOfRangeError outside the list, MissingReferenceError for a destroyed waypoint.
  Waypoint& WaypointAt(const char* operation, std::int32_t index) const;
  // The collider on the waypoint's own object; MissingReferenceError when there is none.
  const engine::Collider& WaypointCollider(const char* operation, const Waypoint& waypoint) const;

  engine::Ref<Waypoint> targetWaypoint;
  engine::Ref<Fuel> targetFuel;
  glm::vec2 targetPosition{0.0f};  // world x, z
  bool targetingFuel = false;
  std::int32_t lastWaypoint = -1;
};

}  // namespace game
