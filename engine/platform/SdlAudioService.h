#pragma once

#include <vector>

#include "engine/platform/AudioService.h"

struct Mix_Chunk;

namespace engine {

// The audio service on SDL2_mixer, the only code that calls it. It opens the default audio device for mono 16-bit
// samples at SoundBuffer::kSampleRate (SDL converts to the device's own format) and plays the sound table's
// buffers as they are, so none of the mixer's decoders is used. Channel 0 carries the music, channels 1 to
// kMaxLoops the loops, the rest the one-shot effects. Starts and stops fade over a few milliseconds, so no voice
// begins or ends with a click.
//
// Where no audio device can be opened the service stays silent, and the first such service of the run says so
// once on stderr: "SdlAudioService: no audio device (<SDL's reason>); the game runs without sound".
class SdlAudioService final : public AudioService {
 public:
  SdlAudioService();
  ~SdlAudioService() override;  // Uninstall(), then the device is closed

  bool HasDevice() const { return open_; }

 protected:
  void DropSounds() override;
  void TakeSounds() override;
  void VoiceEffect(SoundId id, float volume) override;
  void SilenceEffects() override;
  void VoiceLoop(int slot, SoundId id, float volume) override;
  void SilenceLoop(int slot) override;
  void VoiceMusic(SoundId id, float volume, float fadeInSeconds) override;
  void SilenceMusic(float fadeOutSeconds) override;
  void ApplyVolumes(float effects, float music) override;
  void PauseVoices(bool paused) override;

 private:
  Mix_Chunk* Chunk(SoundId id) const;

  bool open_ = false;
  std::vector<Mix_Chunk*> chunks_;  // one per sound of the table, over its samples
};

}  // namespace engine
