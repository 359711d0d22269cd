#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/audio/SoundBuffer.h"
#include "engine/audio/SynthVoice.h"

namespace engine {

// Our small synthesizer: renders voices (SynthVoice) into a float mix at SoundBuffer::kSampleRate, then finishes
// the mix as a SoundBuffer that starts and ends at silence and peaks below full scale. Sounds are rendered once at
// start-up; nothing here runs in a frame. Noise comes from the synthesizer's own generator, never the engine's
// shared one, so rendering sounds changes no race.
class Synthesizer {
 public:
  static constexpr int kSampleRate = SoundBuffer::kSampleRate;
  static constexpr float kDefaultPeak = 0.9f;       // of full scale, after normalisation
  static constexpr float kEndFadeSeconds = 0.005f;  // a one-shot's last 5 ms fade to silence

  explicit Synthesizer(std::uint32_t noiseSeed = 0x2545F491u) : noise_(noiseSeed != 0 ? noiseSeed : 1u) {}

  // Whole samples in `seconds` (rounded up).
  static std::size_t Samples(double seconds);

  // Adds `voice` to `mix`, sample 0 being the sound's start. With `wrap` the samples past the end continue at the
  // front (a loop whose notes ring over its end); without it they are left out.
  void Render(const SynthVoice& voice, std::span<float> mix, bool wrap = false);

  // A one-shot: the mix scaled so that its peak is `peak` of full scale, its first millisecond faded in and its
  // last kEndFadeSeconds faded out, then rounded to 16 bits. A silent mix stays silent.
  static SoundBuffer FinishOneShot(std::string name, std::span<const float> mix, float peak = kDefaultPeak);
  // A loop of `loopSamples` samples: whatever the mix holds past that (at most loopSamples) is crossfaded into its
  // front with equal power, so the end leads into the start without a seam; then the loop is turned to begin at
  // the quietest zero crossing at most `shiftSeconds` from its front (its end then meets silence too: the two
  // samples of a crossing straddle 0), and scaled and rounded as a one-shot is, without the fades. Music keeps
  // the shift short so its first beat stays at the front. InvalidOperationError when the mix is shorter than the
  // loop or its tail longer.
  static SoundBuffer FinishLoop(std::string name, std::vector<float> mix, std::size_t loopSamples,
                                float peak = kDefaultPeak, double shiftSeconds = 1e9);

 private:
  float NextNoise();  // uniform in [-1, 1)
  template <SynthVoice::Waveform kWave>
  void RenderWave(const SynthVoice& voice, std::span<float> mix, bool wrap);

  std::uint32_t noise_;  // xorshift32 state, never 0
};

}  // namespace engine
