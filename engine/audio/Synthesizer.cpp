#include "engine/audio/Synthesizer.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/Errors.h"

namespace engine {

namespace {

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
constexpr float kSamplePeriod = 1.0f / Synthesizer::kSampleRate;  // s
constexpr std::size_t kBlock = 32;  // samples between updates of the envelope and of a filter sweep

// Smooths the jump of a square or saw wave over one sample (polynomial band-limited step), so high notes do not
// alias into harsh tones. `t` is the phase in [0, 1), `dt` the phase step.
float Blep(float t, float dt) {
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0f;
  }
  if (t > 1.0f - dt) {
    t = (t - 1.0f) / dt;
    return t * t + t + t + 1.0f;
  }
  return 0.0f;
}

// The one-pole coefficient of a cut-off in Hz; 1 passes everything.
float OnePole(float cutoff) {
  if (!(cutoff > 0.0f)) return 1.0f;
  return 1.0f - std::exp(-kTwoPi * std::min(cutoff, 0.45f * Synthesizer::kSampleRate) / Synthesizer::kSampleRate);
}

// `from` at 0 to `to` at 1, exponentially (both > 0).
float Sweep(float from, float to, float at) { return from * std::pow(to / from, at); }

// The scale that brings the mix's largest magnitude to `peak` of full scale, 0 for a silent mix.
float Scale(std::span<const float> mix, float peak) {
  float largest = 0.0f;
  for (const float sample : mix) largest = std::max(largest, std::abs(sample));
  return largest > 0.0f ? peak / largest : 0.0f;
}

SoundBuffer Quantize(std::string name, std::span<const float> mix, float scale, bool loop) {
  SoundBuffer sound;
  sound.name = std::move(name);
  sound.loop = loop;
  sound.samples.resize(mix.size());
  for (std::size_t i = 0; i < mix.size(); ++i) {
    const float value = std::clamp(mix[i] * scale, -1.0f, 1.0f) * SoundBuffer::kFullScale;
    sound.samples[i] = static_cast<std::int16_t>(std::lround(value));
  }
  return sound;
}

}  // namespace

std::size_t Synthesizer::Samples(double seconds) {
  if (!(seconds > 0.0)) return 0;
  return static_cast<std::size_t>(std::ceil(seconds * kSampleRate - 1e-9));
}

float Synthesizer::NextNoise() {
  noise_ ^= noise_ << 13;
  noise_ ^= noise_ >> 17;
  noise_ ^= noise_ << 5;
  return static_cast<float>(noise_ >> 8) * (2.0f / 16777216.0f) - 1.0f;
}

template <SynthVoice::Waveform kWave>
void Synthesizer::RenderWave(const SynthVoice& voice, std::span<float> mix, bool wrap) {
  const std::size_t count = Samples(voice.Length());
  std::size_t at = static_cast<std::size_t>(std::lround(std::max(voice.start, 0.0f) * kSampleRate));
  if (at >= mix.size()) {
    if (!wrap) return;
    at %= mix.size();
  }
  const float length = std::max(voice.Length(), 1e-6f);
  // Sweeps move by a constant factor per sample; the envelope and the filter's cut-off are worked out once a
  // block (both change slowly) and the envelope is run linearly in between, which a piecewise-linear curve allows.
  const bool sweep = voice.endFrequency > 0.0f && voice.frequency > 0.0f;
  const float sweepFactor =
      sweep ? std::pow(voice.endFrequency / voice.frequency, 1.0f / (length * kSampleRate)) : 1.0f;
  const bool filterSweep = voice.lowPass > 0.0f && voice.lowPassEnd > 0.0f;
  const bool highPass = voice.highPass > 0.0f;
  const float highCoefficient = highPass ? OnePole(voice.highPass) : 0.0f;
  float lowCoefficient = OnePole(voice.lowPass);
  float frequency = voice.frequency;
  float phase = 0.0f, low = 0.0f, lower = 0.0f, high = 0.0f;
  for (std::size_t block = 0; block < count; block += kBlock) {
    const std::size_t end = std::min(count, block + kBlock);
    const float t0 = static_cast<float>(block) / kSampleRate;
    const float t1 = static_cast<float>(end) / kSampleRate;
    float level = voice.gain * voice.envelope.Level(t0, voice.held);
    const float levelStep =
        (voice.gain * voice.envelope.Level(t1, voice.held) - level) / static_cast<float>(end - block);
    if (filterSweep) lowCoefficient = OnePole(Sweep(voice.lowPass, voice.lowPassEnd, t0 / length));
    for (std::size_t i = block; i < end; ++i) {
      const float step = std::clamp(frequency * kSamplePeriod, 0.0f, 0.5f);
      float value = 0.0f;
      if constexpr (kWave == SynthVoice::Waveform::Sine) {
        value = std::sin(kTwoPi * phase);
      } else if constexpr (kWave == SynthVoice::Waveform::Square) {
        const float half = phase + 0.5f >= 1.0f ? phase - 0.5f : phase + 0.5f;
        value = (phase < 0.5f ? 1.0f : -1.0f) + Blep(phase, step) - Blep(half, step);
      } else if constexpr (kWave == SynthVoice::Waveform::Saw) {
        value = 2.0f * phase - 1.0f - Blep(phase, step);
      } else if constexpr (kWave == SynthVoice::Waveform::Triangle) {
        value = 4.0f * std::abs(phase - 0.5f) - 1.0f;
      } else {
        value = NextNoise();
      }
      phase += step;
      if (phase >= 1.0f) phase -= 1.0f;
      frequency *= sweepFactor;
      low += lowCoefficient * (value - low);
      value = low;
      if (voice.steepLowPass) {
        lower += lowCoefficient * (value - lower);
        value = lower;
      }
      if (highPass) {
        high += highCoefficient * (value - high);
        value -= high;
      }
      mix[at] += value * level;
      level += levelStep;
      if (++at == mix.size()) {
        if (!wrap) return;
        at = 0;
      }
    }
  }
}

void Synthesizer::Render(const SynthVoice& voice, std::span<float> mix, bool wrap) {
  if (mix.empty()) return;
  switch (voice.waveform) {
    case SynthVoice::Waveform::Sine:
      RenderWave<SynthVoice::Waveform::Sine>(voice, mix, wrap);
      break;
    case SynthVoice::Waveform::Square:
      RenderWave<SynthVoice::Waveform::Square>(voice, mix, wrap);
      break;
    case SynthVoice::Waveform::Saw:
      RenderWave<SynthVoice::Waveform::Saw>(voice, mix, wrap);
      break;
    case SynthVoice::Waveform::Triangle:
      RenderWave<SynthVoice::Waveform::Triangle>(voice, mix, wrap);
      break;
    case SynthVoice::Waveform::Noise:
      RenderWave<SynthVoice::Waveform::Noise>(voice, mix, wrap);
      break;
  }
}

SoundBuffer Synthesizer::FinishOneShot(std::string name, std::span<const float> mix, float peak) {
  std::vector<float> faded(mix.begin(), mix.end());
  const std::size_t in = std::min(faded.size(), Samples(0.001));
  for (std::size_t i = 0; i < in; ++i) faded[i] *= static_cast<float>(i) / static_cast<float>(in);
  const std::size_t out = std::min(faded.size(), Samples(kEndFadeSeconds));
  for (std::size_t i = 0; i < out; ++i) faded[faded.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(out);
  return Quantize(std::move(name), faded, Scale(faded, peak), false);
}

SoundBuffer Synthesizer::FinishLoop(std::string name, std::vector<float> mix, std::size_t loopSamples, float peak,
                                    double shiftSeconds) {
  if (loopSamples == 0 || mix.size() < loopSamples || mix.size() - loopSamples > loopSamples) {
    throw InvalidOperationError(fmt::format("Synthesizer::FinishLoop(): {}: a mix of {} samples for a loop of {}", name,
                                            mix.size(), loopSamples));
  }
  // The tail fades out over the front as the front fades in: the sample after the loop's end is the front's
  // first, so the end runs on into the start as it ran on into the tail.
  const std::size_t tail = mix.size() - loopSamples;
  for (std::size_t i = 0; i < tail; ++i) {
    const float in = static_cast<float>(i) / static_cast<float>(tail);
    mix[i] = mix[i] * std::sqrt(in) + mix[loopSamples + i] * std::sqrt(1.0f - in);
  }
  mix.resize(loopSamples);
  // The start: the zero crossing within `shiftSeconds` of the front (either way round) whose two samples are the
  // quietest, so that both the new first sample and the new last one lie close to silence.
  const std::size_t reach = std::min(loopSamples / 2, Samples(shiftSeconds));
  std::size_t start = 0;
  float best = 2.0f;
  for (std::size_t distance = 0; distance <= reach; ++distance) {
    for (const std::size_t at : {distance, (loopSamples - distance) % loopSamples}) {
      const float before = mix[(at + loopSamples - 1) % loopSamples];
      const float here = mix[at];
      if (here != 0.0f && (before < 0.0f) == (here < 0.0f)) continue;
      const float cost = std::max(std::abs(before), std::abs(here));
      if (cost < best) {
        best = cost;
        start = at;
      }
    }
  }
  std::rotate(mix.begin(), mix.begin() + static_cast<std::ptrdiff_t>(start), mix.end());
  return Quantize(std::move(name), mix, Scale(mix, peak), true);
}

}  // namespace engine
