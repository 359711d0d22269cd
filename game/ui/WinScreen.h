#pragma once

#include "game/ui/ResultScreen.h"

namespace game {

// The screen shown after a race the player won, with the continue button (ResultScreen).
//
//   {"type": "WinScreen", "continueButton": {"ref": "win-continue", "component": "Button"}}
class WinScreen : public ResultScreen {
 public:
  static const engine::TypeInfo& StaticType();
};

}  // namespace game
