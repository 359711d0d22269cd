#pragma once

#include "game/ui/ScreenController.h"

namespace game {

// The screen shown after a race the player won, with the continue button. Shown and hidden as every screen is.
//
//   {"type": "WinScreen"}
class WinScreen : public ScreenController {
 public:
  static const engine::TypeInfo& StaticType();

  // The continue button: back to the main screen with the level built anew (GameplayManager::ResetGame);
  // nothing else.
  void OnContinueButtonClicked();
};

}  // namespace game
