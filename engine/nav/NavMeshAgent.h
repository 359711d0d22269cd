#pragma once

#include <array>
#include <glm/vec3.hpp>

#include "engine/core/Component.h"
#include "engine/nav/NavMesh.h"

namespace engine {

class TypeInfo;

// A path agent on the navigation mesh of the NavMeshSurface that holds it (NavMeshRegistry::Find). It keeps a
// simulated position of its own, NextPosition(), which each frame (OnFrame, scaled frame time) advances along the
// planned path at `speed` until it is within stoppingDistance of the path's end (measured along the path), or
// while IsStopped() holds not at all. With updatePosition it puts its object there every frame, with
// updateRotation it turns the object to face its horizontal travel; with both off it only plans and something
// else moves the object.
//
//   {"type": "NavMeshAgent", "speed": 3.5, "stoppingDistance": 0.5, "updatePosition": false}
//
// SetDestination plans at once from NextPosition(); a destination it cannot reach gives a partial path, which it
// follows as far as it goes. Planning and advancing allocate nothing. Designer data keeps speed and
// stoppingDistance >= 0; loading refuses others, naming the field.
class NavMeshAgent : public Component {
 public:
  static const TypeInfo& StaticType();
  static constexpr int kMaxCorners = 64;

  float speed = 3.5f;             // units/s of the simulated position along the path
  float stoppingDistance = 0.0f;  // units before the path's end at which it stops advancing
  bool updatePosition = true;     // moves the object to NextPosition() every frame
  bool updateRotation = true;     // turns the object to face its travel

  bool IsStopped() const { return isStopped_; }
  void SetIsStopped(bool stopped) { isStopped_ = stopped; }
  float StoppingDistance() const { return stoppingDistance; }

  // The simulated position; starts where the object is when it is first switched on.
  const glm::vec3& NextPosition() const { return nextPosition_; }
  // Puts the simulated position on the mesh point nearest `position` (as given when there is no mesh near it).
  // The path is kept until the next SetDestination.
  void SetNextPosition(const glm::vec3& position);

  // Plans a path from NextPosition() to `destination`; false when there is no mesh or no mesh near the start,
  // and then the agent has no path.
  bool SetDestination(const glm::vec3& destination);
  bool HasPath() const { return cornerCount_ > 0; }
  NavMesh::PathStatus PathStatus() const { return status_; }
  // The path's end: the destination or, on a partial path, the reachable point nearest it.
  glm::vec3 PathEnd() const;
  // Length of the rest of the path from NextPosition(); 0 without a path.
  float RemainingDistance() const;

  // Moves the simulated position on by `seconds` of travel; OnFrame calls it with the frame time.
  void Advance(float seconds);

 protected:
  void OnEnable() override;
  void OnFrame() override;

 private:
  const NavMesh* FindMesh(const glm::vec3& position) const;

  bool isStopped_ = false;
  bool placed_ = false;  // NextPosition() has been set once
  glm::vec3 nextPosition_{0.0f};
  std::array<glm::vec3, kMaxCorners> corners_{};
  int cornerCount_ = 0;
  int nextCorner_ = 0;  // the corner it is heading for
  NavMesh::PathStatus status_ = NavMesh::PathStatus::None;
};

}  // namespace engine
