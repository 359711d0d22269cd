/*
 * Tracks which screens are open in a vector used as a stack and calls their Show and Hide to
 * match. The four full-screen switches and HideAllScreens all go through SetScreen, which replaces
 * the whole stack, while the push and pop methods change only its top. The manager is reached
 * through a reference set in OnCreate.
 */
#include "game/ui/UIManager.h"

#include <utility>

#include "engine/data/Reflection.h"
#include "game/ui/InGameScreen.h"
#include "game/ui/LoseScreen.h"
#include "game/ui/MainScreen.h"
#include "game/ui/ScreenController.h"
#include "game/ui/WinScreen.h"

namespace game {

namespace {

engine::Ref<UIManager>& Registered() {
  static engine::Ref<UIManager> instance;
  return instance;
}

// By identity of the live screen: a destroyed screen is the same as none.
bool SameScreen(const engine::Ref<ScreenController>& a, const engine::Ref<ScreenController>& b) {
  return a.Get() == b.Get();
}

}  // namespace

const engine::TypeInfo& UIManager::StaticType() {
  static const engine::TypeInfo type = engine::TypeInfo::Builder<UIManager>("UIManager")
                                           .Field("mainScreen", &UIManager::mainScreen)
                                           .Field("inGameScreen", &UIManager::inGameScreen)
                                           .Field("winScreen", &UIManager::winScreen)
                                           .Field("loseScreen", &UIManager::loseScreen)
                                           .Build();
  return type;
}

engine::Ref<UIManager> UIManager::Instance() { return Registered(); }

void UIManager::OnCreate() {
  if (Registered() == nullptr) Registered() = engine::Ref<UIManager>(this);
}

void UIManager::ShowMainScreen() { SetScreen(mainScreen); }

void UIManager::ShowInGameScreen() { SetScreen(inGameScreen); }

void UIManager::ShowWinScreen() { SetScreen(winScreen); }

void UIManager::ShowLoseScreen() { SetScreen(loseScreen); }

void UIManager::HideAllScreens() { SetScreen(nullptr); }

// By value: `screen` may be one of the stack's own entries, which the clear below destroys.
void UIManager::SetScreen(engine::Ref<ScreenController> screen) {
  bool alreadyOpen = false;
  // With A, B and C open, C on top, asking for B hides C, then A, and leaves B alone on the stack
  // without another Show. Hide runs while the stack is being walked, so it must not open or close
  // screens through this manager.
  for (auto open = openScreens.rbegin(); open != openScreens.rend(); ++open) {
    if (SameScreen(*open, screen)) {
      alreadyOpen = true;
    } else if (ScreenController* other = open->Get()) {
      other->Hide();
    }
  }
  openScreens.clear();
  if (ScreenController* target = screen.Get()) {
    // Pushed before Show, so the stack is already up to date while the screen's own code runs.
    openScreens.push_back(screen);
    if (!alreadyOpen) target->Show();
  }
}

void UIManager::PushScreen(const engine::Ref<ScreenController>& screen) {
  // Dereferenced before the search because an empty reference would otherwise match the entry of a
  // destroyed screen and return silently.
  ScreenController& target = *screen;
  for (const engine::Ref<ScreenController>& open : openScreens) {
    if (SameScreen(open, screen)) return;
  }
  openScreens.push_back(screen);
  target.Show();
}

void UIManager::PopScreen() {
  if (openScreens.empty()) return;
  // Taken off the stack before Hide, so OpenScreens() no longer lists the screen while it is being
  // hidden.
  const engine::Ref<ScreenController> top = std::move(openScreens.back());
  openScreens.pop_back();
  if (ScreenController* screen = top.Get()) screen->Hide();
}

void UIManager::PopScreenIfOnTop(const engine::Ref<ScreenController>& screen) {
  if (!openScreens.empty() && SameScreen(openScreens.back(), screen)) PopScreen();
}

}  // namespace game
