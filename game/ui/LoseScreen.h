#pragma once

#include "game/ui/ResultScreen.h"

namespace game {

// The screen shown after a race the player lost, with the continue button (ResultScreen).
//
//   {"type": "LoseScreen", "continueButton": {"ref": "lose-continue", "component": "Button"}}
class LoseScreen : public ResultScreen {
 public:
  static const engine::TypeInfo& StaticType();
};

}  // namespace game
