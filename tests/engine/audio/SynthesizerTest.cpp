#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <vector>

#include "engine/audio/Envelope.h"
#include "engine/audio/Synthesizer.h"
#include "engine/core/Errors.h"

namespace engine {
namespace {

int LargestStep(const SoundBuffer& sound) {
  int largest = 0;
  for (std::size_t i = 1; i < sound.samples.size(); ++i) {
    largest = std::max(largest, std::abs(sound.samples[i] - sound.samples[i - 1]));
  }
  return largest;
}

// 0.1 s of a 442.5 Hz sine is 44.25 cycles: looped as it is, its end jumps from the top of a wave to its middle.
TEST(SynthesizerTest, ALoopIsCrossfadedAcrossItsEndAndStartsAtAZeroCrossing) {
  constexpr float kHertz = 442.5f;
  const std::size_t loop = Synthesizer::Samples(0.1);
  std::vector<float> mix(loop + loop / 4);
  for (std::size_t i = 0; i < mix.size(); ++i) {
    mix[i] = std::sin(2.0f * std::numbers::pi_v<float> * kHertz * static_cast<float>(i) / Synthesizer::kSampleRate);
  }
  const SoundBuffer sound = Synthesizer::FinishLoop("tone", mix, loop, 0.5f);
  ASSERT_EQ(sound.samples.size(), loop);
  EXPECT_TRUE(sound.loop);
  EXPECT_EQ(sound.Peak(), std::lround(0.5f * SoundBuffer::kFullScale));
  // Played round and round, no step is much steeper than the sine's own steepest, 2 pi f / rate of its peak.
  const double natural = 0.5 * SoundBuffer::kFullScale * 2.0 * std::numbers::pi * kHertz / Synthesizer::kSampleRate;
  const int wrap = std::abs(sound.samples.front() - sound.samples.back());
  EXPECT_LE(std::max(wrap, LargestStep(sound)), 1.5 * natural);
  EXPECT_LE(std::abs(sound.samples.front()), natural) << "the loop starts at a crossing";
  EXPECT_LE(std::abs(sound.samples.back()), natural);

  EXPECT_THROW(Synthesizer::FinishLoop("short", std::vector<float>(loop - 1), loop), InvalidOperationError);
  EXPECT_THROW(Synthesizer::FinishLoop("long", std::vector<float>(3 * loop), loop), InvalidOperationError);
}

// Noise with no envelope starts and stops at full loudness: the finish fades both ends.
TEST(SynthesizerTest, AOneShotStartsAndEndsAtSilenceAndPeaksWhereAsked) {
  Synthesizer synthesizer;
  SynthVoice noise;
  noise.waveform = SynthVoice::Waveform::Noise;
  noise.held = 0.2f;
  noise.envelope = Envelope{0.0f, 0.0f, 1.0f, 0.0f};
  std::vector<float> mix(Synthesizer::Samples(0.2));
  synthesizer.Render(noise, mix);
  const SoundBuffer sound = Synthesizer::FinishOneShot("burst", mix, 0.9f);
  EXPECT_FALSE(sound.loop);
  EXPECT_EQ(sound.samples.front(), 0);
  EXPECT_EQ(sound.samples.back(), 0);
  EXPECT_EQ(sound.Peak(), std::lround(0.9f * SoundBuffer::kFullScale));
  EXPECT_EQ(Synthesizer::FinishOneShot("quiet", std::vector<float>(100), 0.9f).Peak(), 0);
}

TEST(SynthesizerTest, TheEnvelopeRisesFallsHoldsAndReleasesFromWhereItIs) {
  const Envelope envelope{0.1f, 0.1f, 0.5f, 0.2f};
  struct Case {
    float t, held, level;
  };
  const Case cases[] = {
      {-0.1f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f},  {0.05f, 1.0f, 0.5f}, {0.1f, 1.0f, 1.0f},    {0.15f, 1.0f, 0.75f},
      {0.5f, 1.0f, 0.5f},  {1.1f, 1.0f, 0.25f}, {1.2f, 1.0f, 0.0f},  {0.15f, 0.05f, 0.25f}, {0.3f, 0.05f, 0.0f},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(envelope.Level(c.t, c.held), c.level, 1e-5f) << "t " << c.t << " held " << c.held;
  }
}

}  // namespace
}  // namespace engine
