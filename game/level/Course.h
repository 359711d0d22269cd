#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class TypeInfo;
}

namespace game {

class Waypoint;

// The waypoints of one segment, in the order racers pass them: the segment's computer racers steer along
// Waypoints() of the gameplay manager's current course, and the last entry is the end of the course.
//
//   {"name": "Course", "components": [{"type": "Course"}], "children": [
//     {"name": "W0", "position": [0, 1, 10], "components": [{"type": "Waypoint"}, ...]}, ...]}
//
// A designer orders a course by ordering the waypoint objects under the course object. The list is gathered once,
// in the creation step (when the course's object is first active in the hierarchy): waypoints added, removed or
// switched off later are not reflected.
class Course : public engine::Component {
 public:
  static const engine::TypeInfo& StaticType();

  // After gathering, Waypoints()[i]->Index() == i for every i. The same list for the course's whole life.
  const std::vector<engine::Ref<Waypoint>>& Waypoints() const { return waypoints; }

 private:
  void OnCreate() override;

  // Every Waypoint on the course's object and its descendants active in the hierarchy, depth-first: the object
  // itself, then each child followed by its own descendants, children in sibling order; then numbered from 0.
  void GatherWaypoints();

  std::vector<engine::Ref<Waypoint>> waypoints;
};

}  // namespace game
