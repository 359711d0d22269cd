#pragma once

#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <vector>

#include "engine/core/Ref.h"

namespace engine {
class EventSystem;
}

namespace game {

class Fuel;
class GameplayManager;
class HumanCharacter;

// Steers the player's racer as a finger on the screen would: it presses once the race has started and then drags,
// at screen points through the engine's EventSystem (pointer 0), so the input surface and the input handler see
// what they would see of a player and the racer turns exactly as it would for one. In drag mode a drag asks for
// the heading at the press turned by the finger's horizontal travel (dragSensibility degrees per screen height;
// nothing moves before the EventSystem's drag threshold); where the heading it wants would take the finger off the
// screen, it lifts the finger and presses again in the middle. In joystick mode (the input handler's, when the race
// starts) it presses on the joystick where it rests and holds it for the whole race, moving the finger sideways by
// the heading error over fullDeflectionTurn of the joystick's radius.
//
// Where it heads: the first waypoint of the current course it has not passed yet (within waypointReach of it, or
// past the line through it square to the way on), then the goal. On the way it turns for the nearest fuel pickup
// still on the course that lies ahead on the way (at most pickupMaxAngle off it), within pickupRange, costs at most
// pickupMaxDetour of extra path and is inside the racer's turning circle; once it heads for a pickup it keeps it
// while it stays within pickupKeepAngle of the racer's heading.
//
// Begin() gathers the course, the pickups and the goal of the current segment; Step() runs before each frame of
// the race. Step() allocates nothing. Main thread only.
class Autopilot {
 public:
  struct Settings {
    float waypointReach = 3.0f;        // units; horizontal distance at which a waypoint counts as passed
    float pickupRange = 30.0f;         // units; farthest pickup it turns for
    float pickupMaxAngle = 45.0f;      // deg; largest angle between the way ahead and a pickup it turns for
    float pickupKeepAngle = 80.0f;     // deg; largest angle off the heading at which it keeps heading for a pickup
    float pickupMaxDetour = 10.0f;     // units; largest extra path length a pickup may cost
    float fullDeflectionTurn = 15.0f;  // deg; joystick mode: a heading this far off or more gets the full stick
  };

  explicit Autopilot(GameplayManager& manager) : Autopilot(manager, Settings{}) {}
  Autopilot(GameplayManager& manager, Settings settings);

  // The race has just started: gathers the current segment's course, pickups and goal and presses the finger.
  // InvalidOperationError when no race runs or the manager has no player.
  void Begin();
  // Drags towards the heading wanted now; nothing once the race has ended.
  void Step();
  // Lifts the finger if it is down.
  void End();

  // The point it heads for (world x, z), after the last Step().
  glm::vec2 AimPoint() const { return aim; }
  // The pickup it heads for, if any.
  const engine::Ref<Fuel>& TargetFuel() const { return targetFuel; }

 private:
  glm::vec2 PlayerPosition() const;
  float PlayerHeading() const;
  // The next waypoint, or the goal once every waypoint is passed; straight ahead when there is neither.
  glm::vec2 WayPoint(const glm::vec2& position);
  // The pickup to head for on the way to `way`, or none.
  Fuel* ChooseFuel(const glm::vec2& position, const glm::vec2& way, float heading) const;
  bool Acceptable(const Fuel& fuel, const glm::vec2& position, const glm::vec2& way, float heading,
                  float maxAngle) const;
  // Presses at the middle of the screen: the racer takes its present heading as the one at the press.
  void Press();
  void Release();
  // Joystick mode: the finger sideways for a heading `turn` degrees off.
  void SteerJoystick(float turn);
  engine::EventSystem& Events() const;

  static constexpr int kFinger = 0;  // the pointer id it presses with

  GameplayManager& manager;
  Settings settings;
  HumanCharacter* player = nullptr;
  std::vector<glm::vec2> waypoints;  // world x, z
  std::size_t nextWaypoint = 0;
  bool hasGoal = false;
  glm::vec2 goal{0.0f};
  std::vector<engine::Ref<Fuel>> pickups;
  engine::Ref<Fuel> targetFuel;
  glm::vec2 aim{0.0f};
  bool pressed = false;
  float pressHeading = 0.0f;  // deg; the racer's heading at the press
  glm::vec2 pressPosition{0.0f};
  glm::vec2 fingerPosition{0.0f};
  bool joystick = false;        // joystick mode, taken at Begin()
  float joystickRadius = 0.0f;  // screen pixels of a full deflection
};

}  // namespace game
