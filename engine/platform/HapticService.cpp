#include "engine/platform/HapticService.h"

#include "engine/platform/HeadlessHapticService.h"

namespace engine {

namespace {

HeadlessHapticService& Headless() {
  static HeadlessHapticService headless;
  return headless;
}

HapticService*& Installed() {
  static HapticService* installed = &Headless();
  return installed;
}

}  // namespace

HapticService& HapticService::Current() { return *Installed(); }

HapticService& HapticService::Install(HapticService* service) {
  HapticService& previous = *Installed();
  HapticService& next = service ? *service : Headless();
  next.SetEnabled(previous.Enabled());
  Installed() = &next;
  return previous;
}

}  // namespace engine
