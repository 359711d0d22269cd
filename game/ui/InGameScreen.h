#pragma once

#include "engine/core/Ref.h"
#include "engine/tasks/Routine.h"
#include "game/ui/ScreenController.h"

namespace engine {
class CanvasGroup;
}

namespace game {

// The screen shown during a race, with a tutorial hint that stays fully visible for a while after each Show and
// then fades away. The hint is shown at the start of every race, for every level.
//
//   {"type": "InGameScreen", "tutorial": {"ref": "hint", "component": "CanvasGroup"}, "tutorialFadeDelay": 1,
//    "tutorialFadeDuration": 1}
//
// The hint's opacity is TutorialAlpha(), 0 to 1, and the alpha of the `tutorial` group whenever it changes (a
// screen without a group just keeps the number).
class InGameScreen : public ScreenController {
 public:
  static const engine::TypeInfo& StaticType();

  engine::Ref<engine::CanvasGroup> tutorial;  // the hint
  float tutorialFadeDelay = 1;                // s of game time the hint stays fully visible after Show
  float tutorialFadeDuration = 1;             // s of game time of the fade to invisible; 0 or less: gone at once

  // Ends a fade still running on this screen, puts the hint at full opacity, activates the screen and starts the
  // fade after tutorialFadeDelay. InvalidOperationError when the screen's parent is inactive (nothing could run
  // the fade); the screen is then active with the hint fully visible.
  void Show() override;

  // Starts a fade after `delay` seconds of game time; a fade already running goes on too. Needs the screen active
  // in the hierarchy, else InvalidOperationError.
  void HideTutorial(float delay = 0);

  // The hint's opacity, 0 (invisible) to 1; 1 in a new screen.
  float TutorialAlpha() const { return tutorialAlpha; }

 private:
  // Waits `delay`, then lowers the opacity linearly from 1 in that frame to 0 over tutorialFadeDuration, once per
  // frame on the engine's scaled time. Ends with the screen's object: hiding the screen stops it.
  engine::Routine FadeOutTutorial(float delay);
  void SetTutorialAlpha(float alpha);

  float tutorialAlpha = 1;
};

}  // namespace game
