#pragma once

#include "engine/core/Ref.h"
#include "game/ui/ClickSubscription.h"
#include "game/ui/ScreenController.h"

namespace game {

// The screen shown after a race the player won, with the continue button. Shown and hidden as every screen is.
//
//   {"type": "WinScreen", "continueButton": {"ref": "win-continue", "component": "Button"}}
//
// While the screen is switched on, the continue button's clicks reach OnContinueButtonClicked.
class WinScreen : public ScreenController {
 public:
  static const engine::TypeInfo& StaticType();

  engine::Ref<engine::Button> continueButton;

  // The continue button: back to the main screen with the level built anew (GameplayManager::ResetGame);
  // nothing else.
  void OnContinueButtonClicked();

 private:
  void OnEnable() override;
  void OnDisable() override;

  ClickSubscription continueClick;
};

}  // namespace game
