#pragma once

#include <cstdint>

#include "engine/core/Component.h"

namespace engine {
class TypeInfo;
}

namespace game {

// One point of a course: its object's world position. The same object carries a trigger volume, through which a
// computer racer counts the waypoint as reached. Its course numbers it when gathering (Course).
//
//   {"name": "W3", "position": [0, 1, 30], "components": [{"type": "Waypoint"}, {"type": "BoxCollider",
//    "isTrigger": true, "size": [6, 2, 1]}]}
class Waypoint : public engine::Component {
 public:
  static const engine::TypeInfo& StaticType();

  // Position in its course's Waypoints(), from 0; 0 until the course numbers it.
  std::int32_t Index() const { return index; }
  void SetIndex(std::int32_t value) { index = value; }

 private:
  std::int32_t index = 0;
};

}  // namespace game
