#pragma once

#include <array>
#include <string>
#include <vector>

#include "engine/platform/AudioService.h"

namespace engine {

// An audio service for tests: records every voice it starts and stops, in order, and keeps what sounds now. Only
// what is voiced is recorded: nothing while the service is switched off or paused. Room for kReserved cues is
// made up front, so recording allocates nothing until then.
class RecordingAudioService final : public AudioService {
 public:
  enum class CueKind { Effect, LoopStart, LoopStop, MusicStart, MusicStop };
  struct Cue {
    CueKind kind = CueKind::Effect;
    SoundId sound = kNoSound;
    float volume = 0.0f;  // as voiced; 0 for stops
  };
  static constexpr std::size_t kReserved = 4096;

  RecordingAudioService() { cues_.reserve(kReserved); }
  ~RecordingAudioService() override { Uninstall(); }

  const std::vector<Cue>& Cues() const { return cues_; }
  void Clear() { cues_.clear(); }
  // "effect pickup", "loop+ jetpack", "loop- jetpack", "music+ music", "music- music": for test messages.
  std::string Describe(const Cue& cue) const {
    static constexpr const char* kKinds[] = {"effect ", "loop+ ", "loop- ", "music+ ", "music- "};
    const std::string name = cue.sound >= 0 && cue.sound < SoundCount() ? Sound(cue.sound).name : "?";
    return kKinds[static_cast<int>(cue.kind)] + name;
  }

  // The loops sounding now, in slot order, and the music (kNoSound for none); nothing while paused.
  std::vector<SoundId> SoundingLoops() const {
    std::vector<SoundId> sounding;
    if (pausedVoices_) return sounding;
    for (const SoundId id : loops_) {
      if (id != kNoSound) sounding.push_back(id);
    }
    return sounding;
  }
  SoundId SoundingMusic() const { return pausedVoices_ ? kNoSound : music_; }
  bool Silent() const { return SoundingLoops().empty() && SoundingMusic() == kNoSound; }
  float VoicedMusicVolume() const { return musicVolume_; }

 protected:
  void VoiceEffect(SoundId id, float volume) override { cues_.push_back({CueKind::Effect, id, volume}); }
  void SilenceEffects() override {}
  void VoiceLoop(int slot, SoundId id, float volume) override {
    loops_[static_cast<std::size_t>(slot)] = id;
    cues_.push_back({CueKind::LoopStart, id, volume});
  }
  void SilenceLoop(int slot) override {
    cues_.push_back({CueKind::LoopStop, loops_[static_cast<std::size_t>(slot)], 0.0f});
    loops_[static_cast<std::size_t>(slot)] = kNoSound;
  }
  void VoiceMusic(SoundId id, float volume, float /*fadeInSeconds*/) override {
    music_ = id;
    musicVolume_ = volume;
    cues_.push_back({CueKind::MusicStart, id, volume});
  }
  void SilenceMusic(float /*fadeOutSeconds*/) override {
    cues_.push_back({CueKind::MusicStop, music_, 0.0f});
    music_ = kNoSound;
  }
  void ApplyVolumes(float /*effects*/, float music) override { musicVolume_ = music; }
  void PauseVoices(bool paused) override { pausedVoices_ = paused; }

 private:
  std::vector<Cue> cues_;
  std::array<SoundId, kMaxLoops> loops_ = [] {
    std::array<SoundId, kMaxLoops> none{};
    none.fill(kNoSound);
    return none;
  }();
  SoundId music_ = kNoSound;
  float musicVolume_ = 0.0f;
  bool pausedVoices_ = false;
};

}  // namespace engine
