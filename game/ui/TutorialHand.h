#pragma once

#include <glm/vec3.hpp>

#include "engine/core/Component.h"

namespace engine {
class TypeInfo;
}

namespace game {

// Swings a UI element (the tutorial's hand) from side to side about its place, on game time:
//
//   local position = startPosition + (movementSize x sin((now - initialTime) x pi / period), 0, 0)
//
// so it starts at the centre moving to +x, is at +movementSize after period / 2 and back at the centre after period.
// Each switch-on restarts the swing at the centre.
//
//   {"type": "TutorialHand", "movementSize": 100, "period": 1}
class TutorialHand : public engine::Component {
 public:
  static const engine::TypeInfo& StaticType();

  float movementSize = 100;  // parent's local units (canvas units); amplitude of the swing
  float period = 1;          // s of game time to swing out to one side and back to the centre

 private:
  void OnEnable() override;
  void OnFirstFrame() override;
  void OnFrame() override;

  glm::vec3 startPosition{0.0f};  // the centre: the local position before the first frame
  float initialTime = 0;          // game time of the last switch-on, s
};

}  // namespace game
