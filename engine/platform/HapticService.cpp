/*
 * Holds the installed haptic service as a pointer whose null stands for the headless one, and
 * carries the on/off flag across each change.
 */
#include "engine/platform/HapticService.h"

#include "engine/platform/HeadlessHapticService.h"

namespace engine {

namespace {

HeadlessHapticService& Headless() {
  static HeadlessHapticService headless;
  return headless;
}

// nullptr: the headless service.
HapticService*& Installed() {
  static HapticService* installed = nullptr;
  return installed;
}

}  // namespace

HapticService::~HapticService() {
  // Install calls no virtual method, so it can run here, after the derived part is gone.
  if (Installed() == this) Install(nullptr);
}

HapticService& HapticService::Current() { return Installed() ? *Installed() : Headless(); }

HapticService& HapticService::Install(HapticService* service) {
  HapticService& previous = Current();
  HapticService& next = service ? *service : Headless();
  next.SetEnabled(previous.Enabled());
  Installed() = service;
  return previous;
}

}  // namespace engine
