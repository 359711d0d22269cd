#include "engine/platform/SdlAudioService.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <fmt/core.h>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace engine {

namespace {

constexpr int kMusicChannel = 0;
constexpr int kFirstLoopChannel = 1;
constexpr int kChannels = kFirstLoopChannel + AudioService::kMaxLoops + 8;  // 8 one-shots at once
constexpr int kDeviceSamples = 1024;                                        // per callback: about 23 ms at 44.1 kHz
constexpr int kEdgeFadeMs = 15;  // a voice started or stopped at once still fades over this

int MixerVolume(float volume) { return static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME)); }

int FadeMs(float seconds) {
  return std::max(kEdgeFadeMs, static_cast<int>(std::lround(std::clamp(seconds, 0.0f, 60.0f) * 1000.0f)));
}

void SaySilentOnce(const char* reason) {
  static std::atomic<bool> said{false};
  if (said.exchange(true)) return;
  fmt::print(stderr, "SdlAudioService: no audio device ({}); the game runs without sound\n", reason);
}

}  // namespace

SdlAudioService::SdlAudioService() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    SaySilentOnce(SDL_GetError());
    return;
  }
  // No format change allowed: SDL converts from our samples to whatever the device takes.
  if (Mix_OpenAudioDevice(SoundBuffer::kSampleRate, AUDIO_S16SYS, 1, kDeviceSamples, nullptr, 0) != 0) {
    SaySilentOnce(Mix_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  open_ = true;
  Mix_AllocateChannels(kChannels);
  Mix_ReserveChannels(kFirstLoopChannel + kMaxLoops);  // one-shots never take the music's or a loop's channel
}

SdlAudioService::~SdlAudioService() {
  Uninstall();
  if (!open_) return;
  Mix_HaltChannel(-1);
  DropSounds();
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Mix_Chunk* SdlAudioService::Chunk(SoundId id) const {
  const auto at = static_cast<std::size_t>(id);
  return at < chunks_.size() ? chunks_[at] : nullptr;
}

void SdlAudioService::DropSounds() {
  if (open_) Mix_HaltChannel(-1);  // no channel may read a chunk's samples past here
  for (Mix_Chunk* chunk : chunks_) {
    if (chunk) Mix_FreeChunk(chunk);  // a chunk over our samples frees only itself
  }
  chunks_.clear();
}

void SdlAudioService::TakeSounds() {
  DropSounds();
  if (!open_) return;
  for (const SoundBuffer& sound : Sounds()) {
    // The mixer reads the samples in place; the table keeps them until DropSounds.
    auto* bytes = reinterpret_cast<Uint8*>(const_cast<std::int16_t*>(sound.samples.data()));
    chunks_.push_back(sound.samples.empty()
                          ? nullptr
                          : Mix_QuickLoad_RAW(bytes, static_cast<Uint32>(sound.samples.size() * sizeof(std::int16_t))));
  }
}

void SdlAudioService::VoiceEffect(SoundId id, float volume) {
  Mix_Chunk* chunk = Chunk(id);
  if (!open_ || !chunk) return;
  const int channel = Mix_PlayChannel(-1, chunk, 0);  // -1 when every effect channel is busy: the effect is dropped
  if (channel >= 0) Mix_Volume(channel, MixerVolume(volume));
}

void SdlAudioService::SilenceEffects() {
  if (!open_) return;
  for (int channel = kFirstLoopChannel + kMaxLoops; channel < kChannels; ++channel) {
    Mix_FadeOutChannel(channel, kEdgeFadeMs);
  }
}

void SdlAudioService::VoiceLoop(int slot, SoundId id, float volume) {
  Mix_Chunk* chunk = Chunk(id);
  if (!open_ || !chunk) return;
  const int channel = kFirstLoopChannel + slot;
  Mix_Volume(channel, MixerVolume(volume));
  Mix_FadeInChannel(channel, chunk, -1, kEdgeFadeMs);
}

void SdlAudioService::SilenceLoop(int slot) {
  if (open_) Mix_FadeOutChannel(kFirstLoopChannel + slot, kEdgeFadeMs);
}

void SdlAudioService::VoiceMusic(SoundId id, float volume, float fadeInSeconds) {
  Mix_Chunk* chunk = Chunk(id);
  if (!open_ || !chunk) return;
  Mix_Volume(kMusicChannel, MixerVolume(volume));
  Mix_FadeInChannel(kMusicChannel, chunk, -1, FadeMs(fadeInSeconds));
}

void SdlAudioService::SilenceMusic(float fadeOutSeconds) {
  if (open_) Mix_FadeOutChannel(kMusicChannel, FadeMs(fadeOutSeconds));
}

void SdlAudioService::ApplyVolumes(float effects, float music) {
  if (!open_) return;
  Mix_Volume(kMusicChannel, MixerVolume(music));
  for (int channel = kFirstLoopChannel; channel < kChannels; ++channel) Mix_Volume(channel, MixerVolume(effects));
}

void SdlAudioService::PauseVoices(bool paused) {
  if (!open_) return;
  if (paused) {
    Mix_Pause(-1);
  } else {
    Mix_Resume(-1);
  }
}

}  // namespace engine
