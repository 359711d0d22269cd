/*
 * Shows the race screen with its tutorial hint at full opacity, then fades the hint out in a
 * routine that waits out the delay and updates the opacity once per frame.
 */
#include "game/ui/InGameScreen.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/data/Reflection.h"
#include "engine/tasks/RoutineScheduler.h"
#include "engine/ui/CanvasGroup.h"

namespace game {

const engine::TypeInfo& InGameScreen::StaticType() {
  static const engine::TypeInfo type = engine::TypeInfo::Builder<InGameScreen>("InGameScreen")
                                           .Base<ScreenController>()
                                           .Field("tutorial", &InGameScreen::tutorial)
                                           .Field("tutorialFadeDelay", &InGameScreen::tutorialFadeDelay)
                                           .Field("tutorialFadeDuration", &InGameScreen::tutorialFadeDuration)
                                           .Build();
  return type;
}

void InGameScreen::Show() {
  // An old fade must stop first, or it would go on lowering the opacity set on the next line.
  engine::StopAllRoutines(*this);
  SetTutorialAlpha(1);
  ScreenController::Show();
  // This comes after the base Show because a routine can only start on an active screen.
  engine::StartRoutine(*this, FadeOutTutorial(tutorialFadeDelay));
}

void InGameScreen::HideTutorial(float delay) { engine::StartRoutine(*this, FadeOutTutorial(delay)); }

// The scheduler ends this routine before its owner goes, so `this` stays valid across the waits.
engine::Routine InGameScreen::FadeOutTutorial(float delay) {
  co_await engine::WaitInstruction::Seconds(delay);
  const engine::Engine& engine = GetEngine();
  // The clock is read after the wait, so the delay does not eat into the fade.
  const double startTime = engine.Time();
  const double endTime = startTime + tutorialFadeDuration;
  for (;;) {
    const double now = engine.Time();
    if (now >= endTime) break;
    // A 1 s fade begun at 10 s gives 0.75 at 10.25 s. A duration of 0 or less has already left the
    // loop, so the divisor is positive here.
    SetTutorialAlpha(std::clamp(static_cast<float>((endTime - now) / (endTime - startTime)), 0.0f, 1.0f));
    co_await engine::WaitInstruction::NextFrame();
  }
  SetTutorialAlpha(0);
}

void InGameScreen::SetTutorialAlpha(float alpha) {
  tutorialAlpha = alpha;
  if (engine::CanvasGroup* group = tutorial.Get()) group->SetAlpha(alpha);
}

}  // namespace game
