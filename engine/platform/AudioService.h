#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/audio/SoundBuffer.h"

namespace engine {

// Sound effects, looped effects and one music track, with the player's on/off switch and separate effect and
// music volumes. One service is installed for the whole run (the silent one until a platform installs its own);
// game code reaches it through Current(). Main thread only; no call allocates once the sound table is set.
//
// The service owns the sound table (SetSounds); sounds are named by their index in it. It keeps what is meant to
// sound (the loops started and not stopped, the music track) and lets its backend voice that while the service is
// audible: switched on and not paused. Switching off or pausing silences everything at once; switching on or
// resuming brings the loops and the music back (one-shot effects that were cut off stay cut off). Effects asked
// for while it is not audible are dropped.
//
// A backend implements the protected voice calls; only the SDL backend (SdlAudioService) touches a device. A
// backend's destructor calls Uninstall() first, so the state passes to the silent service while the backend can
// still silence its voices.
class AudioService {
 public:
  using SoundId = std::int32_t;     // index in the sound table
  using LoopHandle = std::int32_t;  // a started loop; 0 is none
  static constexpr int kMaxLoops = 8;
  static constexpr SoundId kNoSound = -1;

  AudioService() = default;
  virtual ~AudioService();
  AudioService(const AudioService&) = delete;
  AudioService& operator=(const AudioService&) = delete;

  // Replaces the sound table. Everything sounding stops and the loops and music are forgotten.
  void SetSounds(std::vector<SoundBuffer> sounds);
  int SoundCount() const { return static_cast<int>(sounds_.size()); }
  // IndexOutOfRangeError for an id outside the table.
  const SoundBuffer& Sound(SoundId id) const;

  // The player's sound setting (default on).
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // 0..1 (values outside are clamped); effects and loops, and the music.
  float EffectsVolume() const { return effectsVolume_; }
  void SetEffectsVolume(float volume);
  float MusicVolume() const { return musicVolume_; }
  void SetMusicVolume(float volume);
  // The app is in the background or its window hidden (the platform sets it).
  bool Paused() const { return paused_; }
  void SetPaused(bool paused);
  bool Audible() const { return enabled_ && !paused_; }

  // Plays a sound once over whatever else plays. IndexOutOfRangeError for an unknown id.
  void PlayEffect(SoundId id);
  // Starts a sound looping until StopLoop; 0 when kMaxLoops loops run already. IndexOutOfRangeError for an
  // unknown id.
  LoopHandle StartLoop(SoundId id);
  // Stops a started loop; 0, an unknown or a stopped handle does nothing.
  void StopLoop(LoopHandle handle);
  bool LoopActive(LoopHandle handle) const;
  // Makes `id` the music track, fading in over `fadeInSeconds`; the track already playing goes on unchanged.
  // IndexOutOfRangeError for an unknown id.
  void PlayMusic(SoundId id, float fadeInSeconds);
  // No music, fading out over `fadeOutSeconds`.
  void StopMusic(float fadeOutSeconds);
  // The music track; kNoSound when none.
  SoundId Music() const { return music_; }

  // The installed service; the silent one when none is installed.
  static AudioService& Current();
  // Makes `service` the current one (nullptr: the silent one again) and returns the one it replaces. The sound
  // table, the switch, the volumes, the pause and what is meant to sound carry over: the previous service falls
  // silent and the new one voices it. The caller owns `service`.
  static AudioService& Install(AudioService* service);

 protected:
  // Hands the state to the silent service if this one is installed. Backends call it first in their destructor.
  void Uninstall();

  // The backend's voices. Loop slots are 0 .. kMaxLoops - 1; volumes are 0..1; seconds may be 0.
  virtual void DropSounds() {}  // the table is about to change: let go of anything made from it
  virtual void TakeSounds() {}  // the table has changed
  virtual void VoiceEffect(SoundId id, float volume) = 0;
  virtual void SilenceEffects() = 0;
  virtual void VoiceLoop(int slot, SoundId id, float volume) = 0;
  virtual void SilenceLoop(int slot) = 0;
  virtual void VoiceMusic(SoundId id, float volume, float fadeInSeconds) = 0;
  virtual void SilenceMusic(float fadeOutSeconds) = 0;
  virtual void ApplyVolumes(float effects, float music) = 0;
  virtual void PauseVoices(bool paused) = 0;

  const std::vector<SoundBuffer>& Sounds() const { return sounds_; }

 private:
  struct Loop {
    LoopHandle handle = 0;  // 0: the slot is free
    SoundId sound = kNoSound;
    bool voiced = false;
  };

  void CheckId(SoundId id, const char* operation) const;
  // Voices every loop and the music meant to sound that is not voiced yet (when audible).
  void VoiceMissing(float musicFadeSeconds);
  // Silences everything voiced; it stays meant to sound.
  void SilenceAll();

  std::vector<SoundBuffer> sounds_;
  bool enabled_ = true;
  bool paused_ = false;
  float effectsVolume_ = 1.0f;
  float musicVolume_ = 1.0f;
  std::array<Loop, kMaxLoops> loops_{};
  LoopHandle lastHandle_ = 0;
  SoundId music_ = kNoSound;
  bool musicVoiced_ = false;
};

}  // namespace engine
