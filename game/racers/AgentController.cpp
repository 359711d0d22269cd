/*
 * Drives a physics body after a path-planning agent that is kept from moving the object itself.
 * The frame step feeds the agent a predicted body position and the destination; the physics step
 * reads the agent's next position back and turns it into velocity and facing. The two meet in
 * `target` and in the agent's stopped flag, which the physics step sets and the frame step obeys.
 * Both rely on the references found at creation.
 */
#include "game/racers/AgentController.h"

#include <fmt/format.h>

#include <cmath>
#include <glm/glm.hpp>

#include "engine/core/Engine.h"
#include "engine/core/Errors.h"
#include "engine/core/MathUtils.h"
#include "engine/core/Random.h"
#include "engine/data/Reflection.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/physics/Rigidbody.h"

namespace game {

namespace {

// Factors on recalcPathPeriod: 0.5 s gives waits of 0.45 to 0.55 s, so agents enabled together
// drift apart instead of planning in the same frame.
constexpr float kRecalcLow = 0.9f, kRecalcHigh = 1.1f;
// Squared horizontal distance to the next position below which the velocity is left as it is.
constexpr float kMinStepSquared = 0.0001f;

}  // namespace

const engine::TypeInfo& AgentController::StaticType() {
  static const engine::TypeInfo type = engine::TypeInfo::Builder<AgentController>("AgentController")
                                           .Field("maxSpeed", &AgentController::maxSpeed)
                                           .Field("acceleration", &AgentController::acceleration)
                                           .Field("target", &AgentController::target)
                                           .Field("recalcPathPeriod", &AgentController::recalcPathPeriod)
                                           .Build();
  return type;
}

// Turns an empty reference into an error before it is dereferenced. Callers pass their own method
// name, which the message shows beside the owner.
engine::NavMeshAgent& AgentController::Agent(const char* operation) const {
  engine::NavMeshAgent* found = agent.Get();
  if (!found) {
    throw engine::MissingReferenceError(fmt::format(
        "AgentController::{}(): {}: no NavMeshAgent on the object or below it", operation, OwnerDescription()));
  }
  return *found;
}

engine::Rigidbody& AgentController::Body(const char* operation) const {
  engine::Rigidbody* found = rb.Get();
  if (!found) {
    throw engine::MissingReferenceError(fmt::format("AgentController::{}(): {}: no Rigidbody on the object or below it",
                                                    operation, OwnerDescription()));
  }
  return *found;
}

void AgentController::OnCreate() {
  agent = GetComponentInChildren<engine::NavMeshAgent>();
  rb = GetComponentInChildren<engine::Rigidbody>();
  engine::NavMeshAgent& navAgent = Agent("OnCreate");
  // With both off the agent only simulates; otherwise it and the body would compete to place the
  // object.
  navAgent.updatePosition = false;
  navAgent.updateRotation = false;
}

void AgentController::OnEnable() {
  if (engine::NavMeshAgent* navAgent = agent.Get()) navAgent->SetEnabled(true);
  // Zero makes the request due in the next frame, whatever was scheduled before the component was
  // disabled.
  nextRecalcTime = 0.0f;
}

void AgentController::OnDisable() {
  engine::NavMeshAgent* navAgent = agent.Get();
  if (navAgent && navAgent->IsActiveAndEnabled()) {
    navAgent->SetIsStopped(true);
    navAgent->SetEnabled(false);
  }
}

void AgentController::OnFrame() {
  engine::NavMeshAgent& navAgent = Agent("OnFrame");
  // The schedule is left alone while stopped, so a request that fell due meanwhile goes out in the
  // first frame after the agent resumes.
  if (navAgent.IsStopped()) return;
  const float now = static_cast<float>(GetEngine().Time());
  if (now < nextRecalcTime) return;
  const engine::Rigidbody& body = Body("OnFrame");
  const glm::vec3 predicted = body.Position() + body.Velocity() * static_cast<float>(GetEngine().FixedDeltaTime());
  // Only x and z are predicted; the height stays the agent's own rather than the body's.
  navAgent.SetNextPosition(glm::vec3(predicted.x, navAgent.NextPosition().y, predicted.z));
  navAgent.SetDestination(target);
  nextRecalcTime = now + recalcPathPeriod * engine::Random::Range(kRecalcLow, kRecalcHigh);
}

void AgentController::OnPhysicsStep() {
  // Comes before the arrival test, so this step already measures distance and facing by the new
  // target.
  if (TargetDelegate) target = TargetDelegate();
  engine::NavMeshAgent& navAgent = Agent("OnPhysicsStep");
  engine::Rigidbody& body = Body("OnPhysicsStep");
  const float dt = static_cast<float>(GetEngine().FixedDeltaTime());
  const glm::vec3 p = body.Position();
  const float s = navAgent.StoppingDistance();
  const float toTargetX = target.x - p.x, toTargetZ = target.z - p.z;
  // Compares squares and ignores height: a target straight above the body counts as reached.
  if (toTargetX * toTargetX + toTargetZ * toTargetZ <= s * s) {
    if (!navAgent.IsStopped()) navAgent.SetIsStopped(true);
    body.SetVelocity(glm::vec3(0.0f));
    return;
  }
  if (navAgent.IsStopped()) navAgent.SetIsStopped(false);

  const glm::vec3 next = navAgent.NextPosition();
  const glm::vec2 step(next.x - p.x, next.z - p.z);
  const float stepSquared = glm::dot(step, step);
  // Leaves the rotation unchanged too.
  if (stepSquared <= kMinStepSquared) return;
  const glm::vec3 velocity = body.Velocity();
  glm::vec2 hv(velocity.x, velocity.z);
  const float maxStep = maxSpeed * dt;
  // The speed that closes the gap in one physics step, capped at maxSpeed. With maxSpeed 10 and dt
  // 0.02 the cap starts at 0.2 units: a gap of 0.1 gives 5 units/s, a gap of 0.5 gives 10.
  const glm::vec2 desired = stepSquared > maxStep * maxStep ? step / std::sqrt(stepSquared) * maxSpeed : step / dt;
  const glm::vec2 change = desired - hv;
  const float maxChange = acceleration * dt;
  const float changeSquared = glm::dot(change, change);
  if (changeSquared > maxChange * maxChange) {
    hv += change / std::sqrt(changeSquared) * maxChange;
    const float speedSquared = glm::dot(hv, hv);
    // Moving towards a velocity within the limit exceeds it only if the body was already faster.
    // Pushed to 20 with a limit of 10, it drops to 10 at once: the speed limit wins over the
    // acceleration.
    if (speedSquared > maxSpeed * maxSpeed) hv = hv / std::sqrt(speedSquared) * maxSpeed;
  } else {
    hv = desired;
  }
  body.SetVelocity(glm::vec3(hv.x, velocity.y, hv.y));
  const glm::vec3 facing(toTargetX, 0.0f, toTargetZ);
  if (glm::dot(facing, facing) <= 0.0f) return;
  // A body on this very object turns with the step, which keeps its drawing interpolated; setting the transform
  // would count as a teleport.
  const glm::quat rotation = engine::LookRotation(facing);
  if (&body.GetSceneObject() == &GetSceneObject()) {
    body.MoveRotation(rotation);
  } else {
    // The body sits on a descendant here, so this component's own object is turned directly.
    GetTransform().SetRotation(rotation);
  }
}

}  // namespace game
