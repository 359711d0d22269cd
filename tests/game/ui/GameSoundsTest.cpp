#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/audio/MusicScore.h"
#include "engine/core/Random.h"
#include "engine/data/AssetDatabase.h"
#include "engine/data/TypeRegistry.h"
#include "game/race/RegisterGameTypes.h"
#include "game/ui/GameSounds.h"

namespace game {
namespace {

// Every sound of the game as the game renders it, the music from the shipped score; rendered once for the suite.
const std::vector<engine::SoundBuffer>& Sounds() {
  static const std::vector<engine::SoundBuffer> sounds = [] {
    engine::TypeRegistry registry;
    RegisterGameTypes(registry);
    engine::AssetDatabase assets(JETSTACK_SOURCE_ASSETS, registry);
    return GameSounds::Render(assets.Load<engine::MusicScore>("sounds/music.json").Get());
  }();
  return sounds;
}

// Within 1% of full scale counts as silence.
constexpr int kSilence = engine::SoundBuffer::kFullScale / 100;
constexpr int kEdge = 4;  // samples at each end of a one-shot that must be silent

struct Expected {
  GameSounds::Id id;
  const char* name;
  bool loop;
  double minSeconds, maxSeconds;
};

class GameSoundTest : public testing::TestWithParam<Expected> {};

// A click at either end, a clipped peak or a seam in a loop is what a player would hear as a fault.
TEST_P(GameSoundTest, StartsAndEndsAtSilenceNeverClipsAndLoopsWithoutASeam) {
  const Expected& expected = GetParam();
  ASSERT_EQ(Sounds().size(), static_cast<std::size_t>(GameSounds::Id::Count));
  const engine::SoundBuffer& sound = Sounds()[static_cast<std::size_t>(expected.id)];
  EXPECT_EQ(sound.name, expected.name);
  EXPECT_EQ(sound.loop, expected.loop);
  EXPECT_GE(sound.Seconds(), expected.minSeconds);
  EXPECT_LE(sound.Seconds(), expected.maxSeconds);
  const std::vector<std::int16_t>& s = sound.samples;
  ASSERT_GT(s.size(), 2u * kEdge);
  EXPECT_GT(sound.Peak(), engine::SoundBuffer::kFullScale / 4) << "loud enough to hear";
  EXPECT_LT(sound.Peak(), engine::SoundBuffer::kFullScale * 95 / 100) << "below full scale";
  int largestStep = 0;
  for (std::size_t i = 1; i < s.size(); ++i) largestStep = std::max(largestStep, std::abs(s[i] - s[i - 1]));
  if (sound.loop) {
    EXPECT_LE(std::abs(s.front()), kSilence);
    EXPECT_LE(std::abs(s.back()), kSilence);
    EXPECT_LE(std::abs(s.front() - s.back()), largestStep) << "the end runs into the start like any two samples";
  } else {
    for (int i = 0; i < kEdge; ++i) {
      EXPECT_LE(std::abs(s[i]), kSilence) << "sample " << i;
      EXPECT_LE(std::abs(s[s.size() - 1 - i]), kSilence) << "sample " << i << " from the end";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sounds, GameSoundTest,
                         testing::Values(Expected{GameSounds::Id::Jetpack, "jetpack", true, 0.5, 2.0},
                                         Expected{GameSounds::Id::Pickup, "pickup", false, 0.1, 1.0},
                                         Expected{GameSounds::Id::Start, "start", false, 0.2, 1.5},
                                         Expected{GameSounds::Id::Win, "win", false, 0.5, 3.0},
                                         Expected{GameSounds::Id::Lose, "lose", false, 0.5, 3.0},
                                         Expected{GameSounds::Id::Click, "click", false, 0.01, 0.1},
                                         Expected{GameSounds::Id::Music, "music", true, 4.0, 30.0}),
                         [](const testing::TestParamInfo<Expected>& info) { return std::string(info.param.name); });

// Races repeat from their level number: the sounds draw their noise from a generator of their own.
TEST(GameSoundsTest, RenderingLeavesTheSharedRandomGeneratorAsItWasAndRepeatsItself) {
  engine::Random::InitState(7);
  const engine::RandomGenerator::State before = engine::Random::GetState();
  const std::vector<engine::SoundBuffer> again = GameSounds::Render(nullptr);
  EXPECT_TRUE(engine::Random::GetState() == before);
  ASSERT_EQ(again.size(), Sounds().size());
  for (std::size_t i = 0; i + 1 < again.size(); ++i) EXPECT_EQ(again[i].samples, Sounds()[i].samples) << again[i].name;
  EXPECT_TRUE(again.back().samples.empty()) << "no score, no music";
}

}  // namespace
}  // namespace game
