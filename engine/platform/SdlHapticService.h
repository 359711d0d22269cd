#pragma once

#include "engine/platform/HapticService.h"

struct _SDL_Haptic;

namespace engine {

// Taps on SDL's rumble (on phones the vibrator). Where the device has no haptic device, or rumble cannot start,
// taps do nothing. Needs SDL's haptic subsystem started (SdlPlatform does it).
class SdlHapticService final : public HapticService {
 public:
  SdlHapticService();
  ~SdlHapticService() override;
  bool HasDevice() const { return haptic_ != nullptr; }

 protected:
  void PlayTap(HapticTap tap) override;

 private:
  _SDL_Haptic* haptic_ = nullptr;
};

}  // namespace engine
