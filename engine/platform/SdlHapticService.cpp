#include "engine/platform/SdlHapticService.h"

#include <SDL.h>

namespace engine {

SdlHapticService::SdlHapticService() {
  if (SDL_NumHaptics() < 1) return;
  haptic_ = SDL_HapticOpen(0);
  if (haptic_ && SDL_HapticRumbleInit(haptic_) != 0) {
    SDL_HapticClose(haptic_);
    haptic_ = nullptr;
  }
}

SdlHapticService::~SdlHapticService() {
  if (haptic_) SDL_HapticClose(haptic_);
}

void SdlHapticService::PlayTap(HapticTap tap) {
  if (!haptic_) return;
  // Strength 0..1 and length in ms per kind of tap.
  float strength = 0.3f;
  Uint32 ms = 10;
  switch (tap) {
    case HapticTap::Selection:
      strength = 0.3f;
      ms = 10;
      break;
    case HapticTap::Light:
      strength = 0.4f;
      ms = 15;
      break;
    case HapticTap::Medium:
      strength = 0.6f;
      ms = 20;
      break;
    case HapticTap::Heavy:
      strength = 1.0f;
      ms = 30;
      break;
  }
  SDL_HapticRumblePlay(haptic_, strength, ms);  // failure leaves the tap unplayed, nothing more
}

}  // namespace engine
