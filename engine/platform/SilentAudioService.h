#pragma once

#include "engine/platform/AudioService.h"

namespace engine {

// The audio service of runs without sound (headless races, screenshots, validation, a device without audio): it
// keeps the service's state and voices nothing.
class SilentAudioService final : public AudioService {
 public:
  ~SilentAudioService() override { Uninstall(); }

 protected:
  void VoiceEffect(SoundId /*id*/, float /*volume*/) override {}
  void SilenceEffects() override {}
  void VoiceLoop(int /*slot*/, SoundId /*id*/, float /*volume*/) override {}
  void SilenceLoop(int /*slot*/) override {}
  void VoiceMusic(SoundId /*id*/, float /*volume*/, float /*fadeInSeconds*/) override {}
  void SilenceMusic(float /*fadeOutSeconds*/) override {}
  void ApplyVolumes(float /*effects*/, float /*music*/) override {}
  void PauseVoices(bool /*paused*/) override {}
};

}  // namespace engine
