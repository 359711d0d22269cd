#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/data/LayerMask.h"

namespace engine {
class AnimationStateMachine;
class Collider;
class Rigidbody;
class TypeInfo;
}  // namespace engine

namespace game {

class Fuel;
class GameplayManager;
class Jetpack;

// The base of every racer: drives the physics body on its own object once per physics step. A moving racer runs
// along its heading on the ground; where there is neither ground below nor a landing in sight it flies on its
// jetpack, holding flyHeight above the last ground it was over and burning fuel by the second; with an empty tank
// it falls. It turns towards the heading RotateTo() asks for at up to rotationSpeed, takes the fuel pickups and
// notices the goal it touches, and loses once more than LoseGameHeight below its last ground. Losing and finishing
// stop it and are reported to the gameplay manager, which must be registered while racers move.
//
//   {"type": "Character", "runSpeed": 10, "flySpeed": 15, "flyHeight": 1, "groundLayerMask": -5}
//
// The racer's object carries the Rigidbody; it or a descendant the AnimationStateMachine (with the trigger, the
// two bools and the float named below) and the Jetpack. Its colliders sit on a layer outside groundLayerMask (layer
// 2 by default), or its own ground ray would find them. Subclasses steer by calling RotateTo() before the base
// physics step runs; they never set velocities.
//
// Designer data keeps the rates and speeds >= 0; loading refuses others, naming the field.
//
// Headings are degrees about world up: 0 faces +z, 90 faces +x. The physics step allocates nothing and casts one
// ray, or two when the racer is not over ground and the landing prediction runs.
class Character : public engine::Component {
 public:
  static const engine::TypeInfo& StaticType();

  static constexpr float LoseGameHeight = 10.0f;  // units below LastGroundHeight() at which a racer has lost

  float rotationSpeed = 180.0f;           // deg/s; largest turn rate towards the wanted heading
  float runSpeed = 10.0f;                 // units/s when not flying; the speed never falls below it while moving
  float flySpeed = 15.0f;                 // units/s; top horizontal speed while flying
  float flyAcceleration = 10.0f;          // units/s²; horizontal speed gained per second while flying
  float flyDeceleration = 10.0f;          // units/s²; speed lost per second while not flying, down to runSpeed
  float flyLiftSpeed = 10.0f;             // units/s; largest upward speed while flying
  float flyHeight = 1.0f;                 // units above LastGroundHeight() while flying
  bool moving = false;                    // runs or flies; set by OnGameStart(), cleared by reset, losing and finishing
  engine::LayerMask groundLayerMask{-5};  // what the ground rays hit: every layer but 2
  std::string animationResetTrigger = "Reset";    // animation trigger fired on reset
  std::string animationFlyParameter = "Fly";      // animation bool: flying
  std::string animationFallParameter = "Fall";    // animation bool: falling
  std::string animationSpeedParameter = "Speed";  // animation float: the run cycle
  float animationSpeedMultiplier = 1.0f;          // factor from CurrentSpeed() to the speed float

  // State of the last physics step. At most one of IsFlying() and IsFalling() is true.
  bool IsFlying() const { return isFlying; }
  bool IsFalling() const { return isFalling; }
  float CurrentSpeed() const { return currentSpeed; }  // units/s, horizontal
  // World height of the ground below the racer the last time there was ground below it.
  float LastGroundHeight() const { return lastGroundHeight; }

  // Puts the racer at rest at `position`, heading `angle`: stopped, not turning, the tank emptied and the flames
  // off, the body still with gravity on and rotation frozen, the animation cleared and its reset trigger fired;
  // then LastGroundHeight() is found anew, as before the first frame. The wanted heading is kept.
  virtual void ResetState(const glm::vec3& position, float angle);
  void ResetState(const glm::vec3& position, const glm::vec3& direction);
  // The race starts: the racer moves.
  virtual void OnGameStart();

  // Asks for a heading; the physics steps turn towards it along the shorter way, reaching it exactly.
  void RotateTo(float angle);
  void RotateTo(const glm::vec3& direction);
  // atan2(x, z) in degrees in [0, 360); 0 for a direction without horizontal part.
  static float AngleFromDirection(const glm::vec3& direction);

  // Casts straight down from 1 unit above `position`, without limit, against groundLayerMask, ignoring triggers.
  // On a hit `distance` is the height of `position` above the ground (-1 at least); else +infinity.
  bool IsOverGround(const glm::vec3& position, float& distance) const;
  // Whether there is ground below the point the racer reaches horizontally at `velocity` in three quarters of the
  // time it needs to fall from the body's height to LastGroundHeight() under gravity (falling speed only). When it
  // can never fall to that height (it is below it, or there is no gravity) the time counts as 0: the answer is
  // whether there is ground straight below `position`.
  bool WillLandOnGround(const glm::vec3& position, const glm::vec3& velocity) const;
  // The pickup exists and nobody has taken it.
  static bool CanPickUp(const engine::Ref<Fuel>& fuel);
  // When a body starting at height 0 with vertical speed v under vertical acceleration a reaches height d:
  // (-v - sqrt(v² + 2ad)) / a. NaN where it never does.
  static float HitTime(float d, float v, float a);

 protected:
  // Finds the body, the animation state machine and the jetpack.
  void OnCreate() override;
  // LastGroundHeight() := the ground below the body, or the body's height where there is none.
  void OnFirstFrame() override;
  // Turning, then (while moving) speed, the choice of running, flying or falling, the velocity, the flames and the
  // losing test; then the animation.
  void OnPhysicsStep() override;
  // A pickup is taken (and reported to the gameplay manager); otherwise a goal finishes the racer: it stops, only
  // free to move vertically.
  void OnTriggerContact(engine::Collider& other) override;

  engine::Ref<engine::AnimationStateMachine> animator;
  engine::Ref<engine::Rigidbody> rb;
  engine::Ref<Jetpack> jetpack;

 private:
  // The registered manager; InvalidOperationError naming `operation` when there is none.
  GameplayManager& Manager(const char* operation) const;
  // Steps 3 to 10 of the physics step for a moving racer, with the rotation the turn has left.
  void Move(const glm::quat& rotation, float dt, bool wasFlying);

  bool rotating = false;
  float wantedAngle = 0.0f;  // deg
  bool isFlying = false;
  bool isFalling = false;
  float currentSpeed = 0.0f;      // units/s
  float lastGroundHeight = 0.0f;  // world units
};

}  // namespace game
