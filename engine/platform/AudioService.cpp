/*
 * Keeps what should be sounding apart from what the backend has voiced, and hands that state from
 * one service to another. Loops and music are recorded whether or not the service is audible, and
 * VoiceMissing voices those recorded but not yet voiced. SilenceAll clears the voiced flags yet
 * leaves the records, so a later VoiceMissing can bring them back. Install moves the table,
 * settings and records between services, silencing both sides first and voicing on the new one
 * last.
 */
#include "engine/platform/AudioService.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/core/Errors.h"
#include "engine/platform/SilentAudioService.h"

namespace engine {

namespace {

// A switched-on service brings its music back over this fade, s.
constexpr float kResumeFadeSeconds = 0.3f;

SilentAudioService& Silent() {
  static SilentAudioService silent;
  return silent;
}

// nullptr: the silent service.
AudioService*& Installed() {
  static AudioService* installed = nullptr;
  return installed;
}

float Clamped(float volume) { return std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f); }

}  // namespace

AudioService::~AudioService() {
  // A backend that did not uninstall itself can no longer silence its voices: only forget it.
  if (Installed() == this) Installed() = nullptr;
}

void AudioService::Uninstall() {
  if (Installed() == this) Install(nullptr);
}

void AudioService::CheckId(SoundId id, const char* operation) const {
  // With 3 sounds, ids 0 to 2 pass; kNoSound (-1) fails, and an empty table refuses every id.
  if (id < 0 || id >= SoundCount()) {
    throw IndexOutOfRangeError(
        fmt::format("AudioService::{}(): sound {}: the sound table holds {} sounds", operation, id, SoundCount()));
  }
}

const SoundBuffer& AudioService::Sound(SoundId id) const {
  CheckId(id, "Sound");
  return sounds_[static_cast<std::size_t>(id)];
}

void AudioService::SetSounds(std::vector<SoundBuffer> sounds) {
  // Voices stop and DropSounds runs while the old table still stands, since a backend may hold
  // things made from it. The loop and music records go too, as their ids index the old table.
  SilenceAll();
  SilenceEffects();
  for (Loop& loop : loops_) loop = Loop{};
  music_ = kNoSound;
  musicVoiced_ = false;
  DropSounds();
  sounds_ = std::move(sounds);
  TakeSounds();
}

void AudioService::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  if (!enabled) {
    SilenceAll();
    SilenceEffects();
  }
  enabled_ = enabled;
  VoiceMissing(kResumeFadeSeconds);
}

void AudioService::SetEffectsVolume(float volume) {
  effectsVolume_ = Clamped(volume);
  ApplyVolumes(effectsVolume_, musicVolume_);
}

void AudioService::SetMusicVolume(float volume) {
  musicVolume_ = Clamped(volume);
  ApplyVolumes(effectsVolume_, musicVolume_);
}

void AudioService::SetPaused(bool paused) {
  if (paused == paused_) return;
  paused_ = paused;
  PauseVoices(paused);
  // The voiced flags survive a pause, so this voices only what was started, or switched back on,
  // while paused; the rest is left to PauseVoices.
  VoiceMissing(kResumeFadeSeconds);
}

void AudioService::PlayEffect(SoundId id) {
  CheckId(id, "PlayEffect");
  if (Audible()) VoiceEffect(id, effectsVolume_);
}

AudioService::LoopHandle AudioService::StartLoop(SoundId id) {
  CheckId(id, "StartLoop");
  for (int slot = 0; slot < kMaxLoops; ++slot) {
    Loop& loop = loops_[static_cast<std::size_t>(slot)];
    if (loop.handle != 0) continue;
    // Wraps to 1 rather than overflowing, so a handle is never 0 or negative.
    lastHandle_ = lastHandle_ == INT32_MAX ? 1 : lastHandle_ + 1;
    loop = Loop{lastHandle_, id, false};
    if (Audible()) {
      VoiceLoop(slot, id, effectsVolume_);
      loop.voiced = true;
    }
    return loop.handle;
  }
  return 0;
}

void AudioService::StopLoop(LoopHandle handle) {
  // Free slots carry handle 0, so without this a 0 would match one.
  if (handle == 0) return;
  for (int slot = 0; slot < kMaxLoops; ++slot) {
    Loop& loop = loops_[static_cast<std::size_t>(slot)];
    if (loop.handle != handle) continue;
    if (loop.voiced) SilenceLoop(slot);
    loop = Loop{};
    return;
  }
}

bool AudioService::LoopActive(LoopHandle handle) const {
  return handle != 0 &&
         std::any_of(loops_.begin(), loops_.end(), [&](const Loop& loop) { return loop.handle == handle; });
}

void AudioService::PlayMusic(SoundId id, float fadeInSeconds) {
  CheckId(id, "PlayMusic");
  if (id == music_) return;
  if (musicVoiced_) SilenceMusic(0.0f);
  music_ = id;
  musicVoiced_ = false;
  // When not audible this does nothing and the fade is not kept: the track later comes in over
  // kResumeFadeSeconds.
  VoiceMissing(fadeInSeconds);
}

void AudioService::StopMusic(float fadeOutSeconds) {
  if (musicVoiced_) SilenceMusic(fadeOutSeconds);
  music_ = kNoSound;
  musicVoiced_ = false;
}

void AudioService::VoiceMissing(float musicFadeSeconds) {
  if (!Audible()) return;
  for (int slot = 0; slot < kMaxLoops; ++slot) {
    Loop& loop = loops_[static_cast<std::size_t>(slot)];
    if (loop.handle == 0 || loop.voiced) continue;
    VoiceLoop(slot, loop.sound, effectsVolume_);
    loop.voiced = true;
  }
  if (music_ != kNoSound && !musicVoiced_) {
    VoiceMusic(music_, musicVolume_, musicFadeSeconds);
    musicVoiced_ = true;
  }
}

void AudioService::SilenceAll() {
  for (int slot = 0; slot < kMaxLoops; ++slot) {
    Loop& loop = loops_[static_cast<std::size_t>(slot)];
    if (!loop.voiced) continue;
    SilenceLoop(slot);
    loop.voiced = false;
  }
  if (musicVoiced_) SilenceMusic(0.0f);
  musicVoiced_ = false;
}

AudioService& AudioService::Current() { return Installed() ? *Installed() : Silent(); }

AudioService& AudioService::Install(AudioService* service) {
  AudioService& previous = Current();
  AudioService& next = service ? *service : Silent();
  // Reinstalling the current service must stop here: the steps below would empty its own table.
  if (&next == &previous) return previous;
  previous.SilenceAll();
  previous.SilenceEffects();
  previous.DropSounds();
  // Works from next's own voiced flags, so it must come before loops_ is copied over them.
  next.SilenceAll();
  next.SilenceEffects();
  next.DropSounds();
  next.sounds_ = std::move(previous.sounds_);
  previous.sounds_.clear();
  next.enabled_ = previous.enabled_;
  next.paused_ = previous.paused_;
  next.effectsVolume_ = previous.effectsVolume_;
  next.musicVolume_ = previous.musicVolume_;
  next.loops_ = previous.loops_;
  for (Loop& loop : next.loops_) loop.voiced = false;
  next.lastHandle_ = previous.lastHandle_;
  next.music_ = previous.music_;
  next.musicVoiced_ = false;
  for (Loop& loop : previous.loops_) loop = Loop{};
  previous.music_ = kNoSound;
  Installed() = service;
  // The backend gets the table, volumes and pause state before any loop or music is voiced.
  next.TakeSounds();
  next.ApplyVolumes(next.effectsVolume_, next.musicVolume_);
  next.PauseVoices(next.paused_);
  next.VoiceMissing(kResumeFadeSeconds);
  return previous;
}

}  // namespace engine
