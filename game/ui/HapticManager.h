#pragma once

#include <chrono>

namespace game {

// Short haptic taps for game events, never two started less than ConsecutiveTriggersInterval apart. The taps and
// the player's on/off setting belong to the installed engine::HapticService. Main thread only.
//
// Time is the current engine's real time (Engine::RealtimeSinceStartup, counted in whole microseconds), the clock
// that follows the device's: the virtual clock in headless runs and tests. Each engine has a clock of its own, so
// the first call on an engine is a first use there and may tap at once.
class HapticManager {
 public:
  HapticManager() = delete;

  static constexpr std::chrono::milliseconds ConsecutiveTriggersInterval{20};

  // The haptic service's on/off flag; the saved record keeps it as the vibration preference.
  static bool Enabled();
  static void SetEnabled(bool enabled);

  // True when a tap may start now, and then the next one may start ConsecutiveTriggersInterval later; false, with
  // nothing changed, before that moment. Does not look at Enabled(). InvalidOperationError without an engine.
  static bool TestAndSetNextTriggerTime();

  // The selection tap at the start of a race, if the spacing allows it. With vibration off the call still takes
  // its slot and the service plays nothing.
  static void OnGameStart();
};

}  // namespace game
