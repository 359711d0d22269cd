#pragma once

#include <functional>
#include <glm/vec3.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class NavMeshAgent;
class Rigidbody;
class TypeInfo;
}  // namespace engine

namespace game {

// Moves a physics body along paths planned by a NavMeshAgent without letting the agent move the object: each
// physics step it turns the agent's NextPosition() into a horizontal velocity for the body, limited to maxSpeed
// and to a change of acceleration per second, and faces the object straight at its target; vertical motion is
// the physics engine's. About every recalcPathPeriod seconds (±10 %, drawn from the shared generator; at most once
// per frame, in the frame step) it puts the agent's simulated position where the body will be after the next
// physics step and plans a new path to `target`. Within the agent's stopping distance of the target the body is
// held still, vertical speed included, and the agent marked stopped, which also pauses the path requests.
//
//   {"type": "AgentController", "maxSpeed": 10, "acceleration": 10, "recalcPathPeriod": 0.5}
//
// The object or a descendant carries the NavMeshAgent and the Rigidbody (the first of each is used); a missing one
// is an error in the first step that uses it. TargetDelegate, when set, replaces `target` at every physics step;
// its errors leave the physics step. The physics step allocates nothing.
class AgentController : public engine::Component {
 public:
  static const engine::TypeInfo& StaticType();

  float maxSpeed = 10.0f;         // units/s; largest horizontal speed given to the body
  float acceleration = 10.0f;     // units/s²; largest change of the horizontal velocity per second
  glm::vec3 target{0.0f};         // world position to go to
  float recalcPathPeriod = 0.5f;  // s; mean time between path requests

  std::function<glm::vec3()> TargetDelegate;  // when set, the target at every physics step

 protected:
  // Finds the agent and the body and stops the agent moving or turning the object.
  void OnCreate() override;
  // Enables the agent; the next frame step requests a path.
  void OnEnable() override;
  // Stops and disables an agent that is active and enabled.
  void OnDisable() override;
  // The path request when it is due.
  void OnFrame() override;
  // Arrival, velocity and facing.
  void OnPhysicsStep() override;

  engine::Ref<engine::NavMeshAgent> agent;
  engine::Ref<engine::Rigidbody> rb;
  float nextRecalcTime = 0.0f;  // s of game time

 private:
  engine::NavMeshAgent& Agent(const char* operation) const;
  engine::Rigidbody& Body(const char* operation) const;
};

}  // namespace game
