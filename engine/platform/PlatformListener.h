#pragma once

#include "engine/platform/PlatformEvent.h"

namespace engine {

// Receives the platform's events on the main thread, in the order they happened, while the platform pumps them.
class PlatformListener {
 public:
  virtual ~PlatformListener() = default;
  virtual void OnPlatformEvent(const PlatformEvent& event) = 0;
};

}  // namespace engine
