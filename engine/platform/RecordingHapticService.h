#pragma once

#include <vector>

#include "engine/platform/HapticService.h"

namespace engine {

// A haptic service for tests: remembers every tap it played, in order. Taps asked for while it is switched off
// are not played and so not recorded.
class RecordingHapticService final : public HapticService {
 public:
  const std::vector<HapticTap>& Played() const { return played_; }
  void Clear() { played_.clear(); }

 protected:
  void PlayTap(HapticTap tap) override { played_.push_back(tap); }

 private:
  std::vector<HapticTap> played_;
};

}  // namespace engine
