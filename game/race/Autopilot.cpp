/*
 * Turns the geometry of a race into pointer events. Begin() copies the waypoints and goal of the
 * current segment, lists its pickups and presses; each Step() then picks a target in the x, z
 * plane, converts the heading error to a sideways finger position and sends a move if that
 * position changed. Drags are measured from pressPosition and pressHeading, which Press() sets
 * together. Step() does nothing before Begin() or after End(), because player is null then.
 */
#include "game/race/Autopilot.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

#include "engine/core/Errors.h"
#include "engine/core/MathUtils.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Screen.h"
#include "engine/ui/EventSystem.h"
#include "game/level/Course.h"
#include "game/level/Goal.h"
#include "game/level/Waypoint.h"
#include "game/race/GameplayManager.h"
#include "game/racers/Fuel.h"
#include "game/racers/HumanCharacter.h"
#include "game/ui/InputHandler.h"
#include "game/ui/UIJoystick.h"

namespace game {
namespace {

constexpr float kDegrees = 57.29578f;  // per radian

glm::vec2 Flat(const glm::vec3& v) { return {v.x, v.z}; }

// The signed difference b - a of two headings, in [-180, 180].
float TurnBetween(float a, float b) { return std::remainder(b - a, 360.0f); }

// The vec2's y holds world z, so it goes back into the third component, with height 0.
float HeadingOf(const glm::vec2& direction) { return engine::DirectionHeading({direction.x, 0.0f, direction.y}); }

}  // namespace

Autopilot::Autopilot(GameplayManager& manager, Settings settings) : manager(manager), settings(settings) {
  // clear() keeps this capacity for the next Begin(); a course with more than 64 entries makes the
  // vectors grow there, not in Step().
  pickups.reserve(64);
  waypoints.reserve(64);
}

void Autopilot::Begin() {
  if (!manager.Running() || !manager.InputEnabled()) {
    throw engine::InvalidOperationError("Autopilot::Begin(): no race is running");
  }
  player = manager.player.Get();
  if (player == nullptr) throw engine::InvalidOperationError("Autopilot::Begin(): the gameplay manager has no player");
  const InputHandler* input = manager.inputHandler.Get();
  if (input == nullptr) {
    throw engine::InvalidOperationError("Autopilot::Begin(): the gameplay manager has no input handler");
  }
  // Read once per race: the press, the steering and the release must all follow the same mode.
  joystick = input->UseJoystick();

  waypoints.clear();
  nextWaypoint = 0;
  if (const Course* course = manager.CurrentCourse().Get()) {
    for (const engine::Ref<Waypoint>& waypoint : course->Waypoints()) {
      // Positions are copied, so a waypoint that moves during the race is still sought where it
      // stood here.
      if (waypoint != nullptr) waypoints.push_back(Flat(waypoint->GetSceneObject().GetTransform().Position()));
    }
  }
  pickups.clear();
  targetFuel = nullptr;
  hasGoal = false;
  if (const engine::SceneObject* segment = manager.CurrentLevelSegmentObject().Get()) {
    std::vector<Fuel*> found;
    segment->GetComponentsInChildren<Fuel>(found, true);  // those switched on later count once they are on
    for (Fuel* fuel : found) pickups.emplace_back(fuel);
    if (const Goal* marker = segment->GetComponentInChildren<Goal>()) {
      const engine::Collider* line = marker->GetComponentInChildren<engine::Collider>();
      // The centre of the goal's collider is preferred to the marker's own position, as the
      // collider may sit on a child or off the marker's origin.
      goal = line != nullptr ? Flat(line->Bounds().center) : Flat(marker->GetSceneObject().GetTransform().Position());
      hasGoal = true;
    }
  }
  // Comes last because Press() reads player and joystick, set above.
  Press();
}

void Autopilot::Step() {
  if (player == nullptr || !manager.Running() || !manager.InputEnabled()) return;
  const glm::vec2 position = PlayerPosition();
  const float heading = PlayerHeading();
  // Must precede the pickup choice: it moves nextWaypoint on, and pickups are judged by the detour
  // they cost on the way to this point.
  const glm::vec2 way = WayPoint(position);

  const Fuel* keep = targetFuel.Get();
  // The current target is tested with the wider pickupKeepAngle, so the aim does not flip between
  // targets near the limit. With the default settings a distant pickup 60 degrees off the way is
  // not newly chosen (limit 45) but is kept (limit 80), even if a nearer one comes up.
  if (keep == nullptr || keep->PickedUp() || !keep->GetSceneObject().ActiveInHierarchy() ||
      !Acceptable(*keep, position, way, heading, settings.pickupKeepAngle)) {
    targetFuel = ChooseFuel(position, way, heading);
  }
  aim = targetFuel != nullptr ? Flat(targetFuel->GetSceneObject().GetTransform().Position()) : way;
  // Standing exactly on the aim leaves no direction to take, so the present heading is kept.
  const float wanted = aim == position ? heading : HeadingOf(aim - position);

  if (joystick) {
    SteerJoystick(TurnBetween(heading, wanted));
    return;
  }
  // Also guards the division two lines below.
  if (player->dragSensibility <= 0.0f) return;  // a drag cannot steer it
  const engine::Screen& screen = manager.GetEngine().GetSystem<engine::Screen>();
  const float width = static_cast<float>(screen.Width());
  // On a screen 1000 pixels high with a dragSensibility of 200 this gives 5 pixels per degree, so
  // a turn of 30 degrees puts the finger 150 pixels from the press.
  const float pixelsPerDegree = static_cast<float>(screen.Height()) / player->dragSensibility;
  float x = pressPosition.x + TurnBetween(pressHeading, wanted) * pixelsPerDegree;
  if (x < 0.0f || x > width) {
    // Off the screen: lift the finger and put it down again in the middle, from the heading of now.
    Release();
    Press();
    // Press() has replaced pressPosition and pressHeading, so the turn is measured afresh; one too
    // large even from the middle stops at the screen's edge.
    x = std::clamp(pressPosition.x + TurnBetween(pressHeading, wanted) * pixelsPerDegree, 0.0f, width);
  }
  if (x == fingerPosition.x) return;
  fingerPosition.x = x;
  Events().PointerMove(kFinger, fingerPosition);
}

void Autopilot::SteerJoystick(float turn) {
  // With the default 15 degrees, a turn of 7.5 gives half the radius and a turn of 40 is held at
  // the full radius.
  const float deflection = std::clamp(turn / settings.fullDeflectionTurn, -1.0f, 1.0f);
  const glm::vec2 finger = pressPosition + glm::vec2(deflection * joystickRadius, 0.0f);
  if (finger == fingerPosition) return;
  fingerPosition = finger;
  Events().PointerMove(kFinger, fingerPosition);
}

engine::EventSystem& Autopilot::Events() const { return manager.GetEngine().GetSystem<engine::EventSystem>(); }

void Autopilot::End() {
  // The flag keeps End() from sending a release without a press, as when it is called twice.
  if (pressed) Release();
  player = nullptr;
}

glm::vec2 Autopilot::PlayerPosition() const { return Flat(player->GetSceneObject().GetTransform().Position()); }

float Autopilot::PlayerHeading() const {
  const engine::Rigidbody* body = player->GetComponent<engine::Rigidbody>();
  return engine::RotationToHeading(body != nullptr ? body->Rotation()
                                                   : player->GetSceneObject().GetTransform().Rotation());
}

glm::vec2 Autopilot::WayPoint(const glm::vec2& position) {
  // One call can pass several waypoints, and nextWaypoint does not go back until the next Begin().
  while (nextWaypoint < waypoints.size()) {
    const glm::vec2 point = waypoints[nextWaypoint];
    // The way on runs to the next waypoint, else to the goal, else on from the previous waypoint.
    // A lone waypoint without a goal keeps a zero vector, so it is passed by distance alone.
    glm::vec2 onward{0.0f};
    if (nextWaypoint + 1 < waypoints.size()) {
      onward = waypoints[nextWaypoint + 1] - point;
    } else if (hasGoal) {
      onward = goal - point;
    } else if (nextWaypoint > 0) {
      onward = point - waypoints[nextWaypoint - 1];
    }
    const glm::vec2 offset = position - point;
    const bool reached = glm::dot(offset, offset) <= settings.waypointReach * settings.waypointReach;
    // A positive dot product means the racer is beyond the line through the point. For point (0,
    // 30) and next point (0, 60), a racer at (5, 31) is about 5.1 units away, outside the default
    // reach of 3, but 5 * 0 + 1 * 30 = 30 counts it as passed.
    if (!reached && glm::dot(offset, onward) <= 0.0f) break;
    ++nextWaypoint;
  }
  if (nextWaypoint < waypoints.size()) return waypoints[nextWaypoint];
  if (hasGoal) return goal;
  // A point 10 units ahead along the present heading asks for no turn.
  return position + Flat(engine::HeadingToDirection(PlayerHeading())) * 10.0f;
}

Fuel* Autopilot::ChooseFuel(const glm::vec2& position, const glm::vec2& way, float heading) const {
  Fuel* best = nullptr;
  float bestDistance = 0.0f;
  for (const engine::Ref<Fuel>& pickup : pickups) {
    Fuel* fuel = pickup.Get();
    if (fuel == nullptr || fuel->PickedUp() || !fuel->GetSceneObject().ActiveInHierarchy()) continue;
    if (!Acceptable(*fuel, position, way, heading, settings.pickupMaxAngle)) continue;
    const float distance = glm::distance(Flat(fuel->GetSceneObject().GetTransform().Position()), position);
    // The strict comparison lets the earlier pickup win when two are equally far.
    if (best == nullptr || distance < bestDistance) {
      best = fuel;
      bestDistance = distance;
    }
  }
  return best;
}

bool Autopilot::Acceptable(const Fuel& fuel, const glm::vec2& position, const glm::vec2& way, float heading,
                           float maxAngle) const {
  const glm::vec2 at = Flat(fuel.GetSceneObject().GetTransform().Position());
  const glm::vec2 toFuel = at - position;
  const float distance = glm::length(toFuel);
  // At distance zero there is no heading to the pickup, so it is refused before HeadingOf() is
  // called.
  if (distance > settings.pickupRange || distance <= 0.0f) return false;
  const float direct = glm::distance(position, way);
  // With the way point 40 ahead and a pickup 15 ahead and 8 aside, the path is 17 + 26.2 - 40,
  // about 3.2 units longer, within the default 10.
  if (distance + glm::distance(at, way) - direct > settings.pickupMaxDetour) return false;
  const float off = std::abs(TurnBetween(HeadingOf(way - position), HeadingOf(toFuel)));
  // The angle to the way is waived for a pickup within waypointReach, and when the racer stands on
  // the way point, where the way has no direction.
  if (direct > 0.0f && off > maxAngle && distance > settings.waypointReach) return false;
  // Inside the turning circle a pickup beside the racer cannot be reached without circling.
  const float turn = std::abs(TurnBetween(heading, HeadingOf(toFuel)));
  // The limit against the racer's own heading is pickupKeepAngle for new and kept pickups alike;
  // maxAngle concerns the way.
  if (turn > settings.pickupKeepAngle) return false;
  const float speed = std::max(player->CurrentSpeed(), player->runSpeed);
  const float rate = player->rotationSpeed / kDegrees;  // rad/s
  // The turning radius is speed / rate, and a point at angle turn lies inside the circle when
  // nearer than 2 * radius * sin(turn). At 10 units/s and 180 deg/s the radius is about 3.18, so a
  // pickup 30 degrees off must be at least that far away. A racer that cannot turn skips the test,
  // which would divide by zero.
  if (rate > 0.0f && distance < 2.0f * (speed / rate) * std::sin(turn / kDegrees)) return false;
  return true;
}

void Autopilot::Press() {
  if (joystick) {
    // On the joystick where it rests; it stays there, centred under the finger, until the release.
    const UIJoystick& widget = *manager.inputHandler->joystick;
    const glm::vec3 rest = widget.GetTransform().Position();
    pressPosition = {rest.x, rest.y};
    joystickRadius = widget.Radius() * widget.GetTransform().LossyScale().x;
  } else {
    const engine::Screen& screen = manager.GetEngine().GetSystem<engine::Screen>();
    pressPosition = {static_cast<float>(screen.Width()) / 2.0f, static_cast<float>(screen.Height()) / 3.0f};
  }
  // Later moves are compared with this position, so a finger that need not leave the press point
  // sends nothing.
  fingerPosition = pressPosition;
  pressHeading = PlayerHeading();
  Events().PointerDown(kFinger, pressPosition);
  pressed = true;
}

void Autopilot::Release() {
  Events().PointerUp(kFinger, fingerPosition);
  pressed = false;
}

}  // namespace game
