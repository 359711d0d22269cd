#pragma once

#include "engine/platform/HapticService.h"

namespace engine {

// The haptic service of runs without a device (tests, headless races, validation): it keeps the on/off flag and
// plays nothing.
class HeadlessHapticService final : public HapticService {
 protected:
  void PlayTap(HapticTap /*tap*/) override {}
};

}  // namespace engine
