#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string>
#include <vector>

#include "engine/anim/PoseValue.h"

namespace engine {

class TypeInfo;

// A state of an animation graph and the pose it puts the animated object's children in:
// {"name": "Fly", "active": [{"object": "Flames", "value": true}], "rotation": [{"object": "Body", "value": [20, 0,
// 0]}]} A state's pose covers every value that any state of the graph names: what this state leaves out goes back to
// its rest value, the one the object had when the graph was bound.
struct AnimationState {
  static const TypeInfo& StaticType();

  std::string name;
  std::vector<PoseValue<bool>> active;         // active flags
  std::vector<PoseValue<glm::vec3>> position;  // local positions
  std::vector<PoseValue<glm::quat>> rotation;  // local rotations
  std::vector<PoseValue<glm::vec3>> scale;     // local scales
};

}  // namespace engine
