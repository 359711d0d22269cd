#pragma once

#include "engine/platform/HapticTap.h"

namespace engine {

// Short haptic taps and the player's on/off setting for them. One service is installed for the whole run (the
// silent headless one until a platform installs its own); game code reaches it through Current(). Main thread only.
class HapticService {
 public:
  HapticService() = default;
  // A service destroyed while installed hands over to the headless one, flag and all.
  virtual ~HapticService();
  HapticService(const HapticService&) = delete;
  HapticService& operator=(const HapticService&) = delete;

  // The player's vibration setting (default on). Readable and writable at any time.
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled) { enabled_ = enabled; }

  // Plays the tap, or nothing while the service is switched off.
  void Play(HapticTap tap) {
    if (enabled_) PlayTap(tap);
  }
  void PlaySelection() { Play(HapticTap::Selection); }

  // The installed service; the headless one when none is installed.
  static HapticService& Current();
  // Makes `service` the current one (nullptr: the headless one again) and returns the one it replaces. The on/off
  // flag carries over, so a platform that starts after the saved record was loaded keeps the player's choice. The
  // caller owns `service`.
  static HapticService& Install(HapticService* service);

 protected:
  // Produces the tap on the device; only called while enabled.
  virtual void PlayTap(HapticTap tap) = 0;

 private:
  bool enabled_ = true;
};

}  // namespace engine
