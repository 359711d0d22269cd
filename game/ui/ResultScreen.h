#pragma once

#include "engine/core/Ref.h"
#include "game/ui/ClickSubscription.h"
#include "game/ui/ScreenController.h"

namespace game {

// Base of the win and lose screens: a screen shown after a race, with the continue button. Shown and hidden as
// every screen is. While the screen is switched on, the continue button's clicks reach OnContinueButtonClicked.
class ResultScreen : public ScreenController {
 public:
  static const engine::TypeInfo& StaticType();

  engine::Ref<engine::Button> continueButton;

  // The continue button: back to the main screen with the level built anew (GameplayManager::ResetGame);
  // nothing else.
  void OnContinueButtonClicked();

 protected:
  // Only the win and lose screens are made.
  ResultScreen() = default;

 private:
  void OnEnable() override;
  void OnDisable() override;

  ClickSubscription continueClick;
};

}  // namespace game
