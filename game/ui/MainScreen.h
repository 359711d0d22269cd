#pragma once

#include "game/ui/ScreenController.h"

namespace game {

// The screen shown before each race, with the start button. Shown and hidden as every screen is.
//
//   {"type": "MainScreen"}
class MainScreen : public ScreenController {
 public:
  static const engine::TypeInfo& StaticType();

  // The start button: starts the race (GameplayManager::StartGame); nothing else.
  void OnStartButtonClicked();
};

}  // namespace game
