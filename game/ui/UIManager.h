#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class TypeInfo;
}

namespace game {

class InGameScreen;
class LoseScreen;
class MainScreen;
class ScreenController;
class WinScreen;

// The single screen manager, placed once in the game scene: it keeps a stack of open screens, most recently opened
// on top, and switches between the four full screens when the gameplay manager asks. Main thread only.
//
//   {"type": "UIManager", "mainScreen": {"ref": "main", "component": "MainScreen"},
//    "inGameScreen": {"ref": "ingame", "component": "InGameScreen"},
//    "winScreen": {"ref": "win", "component": "WinScreen"}, "loseScreen": {"ref": "lose", "component": "LoseScreen"}}
//
// No screen is on the stack twice, and every screen on it was shown by the manager and not hidden by it since.
// Screens off the stack are never touched, so the scene must start the in-game, win and lose screens hidden (the
// first switch, to the main screen, shows that one in any case). Screens are compared by identity; a destroyed
// screen compares equal to none and, having nothing left to hide, is just dropped from the stack. The operations
// check none of the four references: the scene must set them.
class UIManager : public engine::Component {
 public:
  static const engine::TypeInfo& StaticType();

  // The registered manager; none before the first creation step and after that manager's destruction.
  static engine::Ref<UIManager> Instance();

  engine::Ref<MainScreen> mainScreen;      // before a race
  engine::Ref<InGameScreen> inGameScreen;  // during a race
  engine::Ref<WinScreen> winScreen;        // after a won race
  engine::Ref<LoseScreen> loseScreen;      // after a lost race

  // SetScreen with the matching screen.
  void ShowMainScreen();
  void ShowInGameScreen();
  void ShowWinScreen();
  void ShowLoseScreen();
  // SetScreen with no screen: every open screen is hidden and the stack ends empty.
  void HideAllScreens();

  // Makes `screen` the only open screen: hides every other open screen, top to bottom, then empties the stack and
  // pushes `screen`, calling its Show only if it was not open already (an open screen is neither hidden nor shown
  // again). No screen: hide all.
  void SetScreen(engine::Ref<ScreenController> screen);

  // For overlay screens; no flow of the game uses these. PushScreen opens `screen` on top of the others (those
  // below stay visible) and shows it, unless it is already anywhere on the stack; NullReferenceError or
  // MissingReferenceError for none, with nothing changed. PopScreen closes the top screen, if any, and hides it;
  // the one below is not shown again. PopScreenIfOnTop pops only when `screen` is the top one.
  void PushScreen(const engine::Ref<ScreenController>& screen);
  void PopScreen();
  void PopScreenIfOnTop(const engine::Ref<ScreenController>& screen);

  // The open screens from the bottom up; the last is the top.
  const std::vector<engine::Ref<ScreenController>>& OpenScreens() const { return openScreens; }

 private:
  // Registers this manager unless a live one is registered already; a second one stays unregistered. The manager
  // never unregisters: a destroyed one simply reads as none.
  void OnCreate() override;

  std::vector<engine::Ref<ScreenController>> openScreens;  // a stack: the back is the top
};

}  // namespace game
