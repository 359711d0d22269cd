#include "game/ui/HapticManager.h"

#include <cmath>
#include <cstdint>

#include "engine/core/Engine.h"
#include "engine/platform/HapticService.h"

namespace game {

namespace {

using Microseconds = std::chrono::microseconds;

// Marks an engine on whose clock the spacing has been measured; goes with the engine.
class HapticClockMark final : public engine::EngineSystem {
 public:
  explicit HapticClockMark(engine::Engine& /*engine*/) {}
};

// Made when the class is first used; lives until the program ends.
struct Spacing {
  Microseconds nextTriggerTime{0};  // on the clock of the last engine marked
};

Spacing& TheSpacing() {
  static Spacing spacing;
  return spacing;
}

// Whole microseconds, so that frame lengths adding up to 20 ms in decimal count as 20 ms.
Microseconds Now(const engine::Engine& engine) {
  return Microseconds(std::llround(engine.RealtimeSinceStartup() * 1e6));
}

}  // namespace

bool HapticManager::Enabled() { return engine::HapticService::Current().Enabled(); }

void HapticManager::SetEnabled(bool enabled) { engine::HapticService::Current().SetEnabled(enabled); }

bool HapticManager::TestAndSetNextTriggerTime() {
  engine::Engine& engine = engine::Engine::Current();
  const Microseconds now = Now(engine);
  Spacing& spacing = TheSpacing();
  if (!engine.FindSystem<HapticClockMark>()) {
    // A moment stored on another engine's clock says nothing about this one: start as on first use.
    engine.GetSystem<HapticClockMark>();
    spacing.nextTriggerTime = now;
  }
  if (now < spacing.nextTriggerTime) return false;
  spacing.nextTriggerTime = now + ConsecutiveTriggersInterval;
  return true;
}

void HapticManager::OnGameStart() {
  if (TestAndSetNextTriggerTime()) engine::HapticService::Current().PlaySelection();
}

}  // namespace game
