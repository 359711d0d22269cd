/*
 * Checks that taps play only while the service is switched on, and that the on/off flag follows
 * whichever service is current. Each test installs a local recorder over the default service,
 * which plays nothing and takes the flag back when a recorder is replaced by null or destroyed.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/platform/HapticService.h"
#include "engine/platform/RecordingHapticService.h"

namespace engine {
namespace {

using Taps = std::vector<HapticTap>;

class HapticServiceTest : public ::testing::Test {
 protected:
  ~HapticServiceTest() override {
    HapticService::Install(nullptr);
    // The default service outlives the test, so a flag left off would reach the next one.
    HapticService::Current().SetEnabled(true);
  }
};

TEST_F(HapticServiceTest, PlaysOnlyWhileSwitchedOn) {
  RecordingHapticService recording;
  HapticService::Install(&recording);
  EXPECT_TRUE(HapticService::Current().Enabled()) << "vibration is on until the player says otherwise";
  HapticService::Current().PlaySelection();
  HapticService::Current().SetEnabled(false);
  HapticService::Current().PlaySelection();
  HapticService::Current().Play(HapticTap::Heavy);
  HapticService::Current().SetEnabled(true);
  HapticService::Current().Play(HapticTap::Light);
  // Taps asked for while off are dropped, not queued: Heavy does not turn up after the switch goes
  // back on.
  EXPECT_EQ(recording.Played(), (Taps{HapticTap::Selection, HapticTap::Light}));
}

TEST_F(HapticServiceTest, TheOnOffFlagCarriesOverToTheServiceInstalledLater) {
  HapticService& headless = HapticService::Current();
  headless.SetEnabled(false);  // as a saved record loaded before the platform starts would
  RecordingHapticService device;
  EXPECT_EQ(&HapticService::Install(&device), &headless);
  EXPECT_FALSE(device.Enabled());
  device.PlaySelection();
  EXPECT_TRUE(device.Played().empty());

  device.SetEnabled(true);
  // The flag travels back as well: headless was switched off above and is on again only because
  // device was.
  EXPECT_EQ(&HapticService::Install(nullptr), &device);
  EXPECT_EQ(&HapticService::Current(), &headless);
  EXPECT_TRUE(headless.Enabled());
  headless.PlaySelection();  // plays nothing, and nothing breaks

  {
    RecordingHapticService shortLived;
    HapticService::Install(&shortLived);
    shortLived.SetEnabled(false);
  }
  EXPECT_EQ(&HapticService::Current(), &headless) << "a destroyed service is never the current one";
  EXPECT_FALSE(headless.Enabled());
}

}  // namespace
}  // namespace engine
