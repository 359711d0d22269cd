/*
 * Checks an audio service's bookkeeping through a recording implementation: which loops and music
 * sound, what silence drops or keeps waiting, how handles and bad sound ids are treated, and how
 * state moves from one installed service to the next. The fixture installs its recorder as the
 * current service and then gives it the sound table, so a test can ask the recorder what sounds or
 * read its list of cues. The current service is shared by the whole process, so the fixture resets
 * what it leaves behind.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/Errors.h"
#include "engine/platform/AudioService.h"
#include "engine/platform/RecordingAudioService.h"

namespace engine {
namespace {

using Cue = RecordingAudioService::CueKind;

// Three small sounds: 0 "beep", 1 "hum" (a loop), 2 "tune" (a loop).
std::vector<SoundBuffer> Table() {
  std::vector<SoundBuffer> table(3);
  table[0].name = "beep";
  table[1].name = "hum";
  table[2].name = "tune";
  // The samples are plain silence: the tests compare ids, names and volumes, never the sound
  // itself.
  for (SoundBuffer& sound : table) sound.samples.assign(64, 0);
  table[1].loop = table[2].loop = true;
  return table;
}

std::vector<std::string> Described(const RecordingAudioService& recording) {
  std::vector<std::string> lines;
  for (const auto& cue : recording.Cues()) lines.push_back(recording.Describe(cue));
  return lines;
}

class AudioServiceTest : public testing::Test {
 protected:
  AudioServiceTest() {
    AudioService::Install(&recording);
    recording.SetSounds(Table());
  }
  ~AudioServiceTest() override {
    // Uninstalling hands the recorder's state to the silent service, which outlives the test. The
    // table, switch and pause are therefore reset there, or the next fixture's recorder would take
    // them over on being installed. The recorder is still alive here, since members are destroyed
    // after this body.
    AudioService::Install(nullptr);
    AudioService& silent = AudioService::Current();
    silent.SetSounds({});
    silent.SetEnabled(true);
    silent.SetPaused(false);
  }

  RecordingAudioService recording;
};

// The switch and the pause both silence what sounds at once and bring back the loops and the music, not the
// one-shots; what is asked for meanwhile is dropped (effects) or waits (loops, music).
TEST_F(AudioServiceTest, SwitchingOffOrPausingSilencesEverythingAndTheLoopsAndMusicComeBack) {
  struct Step {
    const char* label;
    void (*off)(AudioService&);
    void (*on)(AudioService&);
  };
  const Step steps[] = {
      {"switch", [](AudioService& a) { a.SetEnabled(false); }, [](AudioService& a) { a.SetEnabled(true); }},
      {"pause", [](AudioService& a) { a.SetPaused(true); }, [](AudioService& a) { a.SetPaused(false); }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.label);
    recording.SetSounds(Table());
    // The effect count at the end of the pass expects exactly 1, so cues from the previous pass
    // have to go first.
    recording.Clear();
    const AudioService::LoopHandle hum = recording.StartLoop(1);
    recording.PlayMusic(2, 1.0f);
    recording.PlayEffect(0);
    EXPECT_EQ(recording.SoundingLoops(), std::vector<AudioService::SoundId>{1});
    EXPECT_EQ(recording.SoundingMusic(), 2);

    step.off(recording);
    EXPECT_TRUE(recording.Silent());
    EXPECT_FALSE(recording.Audible());
    recording.PlayEffect(0);                                       // dropped
    const AudioService::LoopHandle late = recording.StartLoop(1);  // waits
    EXPECT_TRUE(recording.Silent());
    EXPECT_TRUE(recording.LoopActive(hum));

    step.on(recording);
    // The list has one entry per loop, not per sound: hum was sounding before the silence and late
    // was started during it, both with sound 1.
    EXPECT_EQ(recording.SoundingLoops(), (std::vector<AudioService::SoundId>{1, 1}));
    EXPECT_EQ(recording.SoundingMusic(), 2);
    recording.StopLoop(hum);
    recording.StopLoop(late);
    recording.StopMusic(0.5f);
    EXPECT_TRUE(recording.Silent());
    EXPECT_EQ(std::count_if(recording.Cues().begin(), recording.Cues().end(),
                            [](const auto& cue) { return cue.kind == Cue::Effect; }),
              1)
        << "the effect asked for while silent is not played later";
  }
}

TEST_F(AudioServiceTest, RecordsTheVoicesInOrderWithTheirVolumes) {
  recording.SetEffectsVolume(0.5f);
  recording.SetMusicVolume(2.0f);  // clamped
  recording.PlayMusic(2, 0.0f);
  recording.PlayMusic(2, 0.0f);  // already playing: nothing
  const AudioService::LoopHandle hum = recording.StartLoop(1);
  recording.PlayEffect(0);
  recording.StopLoop(hum);
  recording.StopLoop(hum);  // stopped already: nothing
  // 0 is what StartLoop returns when it has no slot to give, so a caller may pass it back
  // unchecked. It adds no cue, as the list of five below shows.
  recording.StopLoop(0);
  recording.StopMusic(0.0f);
  EXPECT_EQ(Described(recording),
            (std::vector<std::string>{"music+ tune", "loop+ hum", "effect beep", "loop- hum", "music- tune"}));
  // Music takes the music volume, 2.0 clamped to 1.0. The loop and the effect both take the
  // effects volume, 0.5.
  EXPECT_FLOAT_EQ(recording.Cues()[0].volume, 1.0f);
  EXPECT_FLOAT_EQ(recording.Cues()[1].volume, 0.5f);
  EXPECT_FLOAT_EQ(recording.Cues()[2].volume, 0.5f);
}

TEST_F(AudioServiceTest, RefusesUnknownSoundsByNameAndRunsOutOfLoopSlotsQuietly) {
  // Caught by hand because the wording of the message is checked too. The table holds ids 0 to 2,
  // so 3 is the first one past its end.
  try {
    recording.PlayEffect(3);
    FAIL() << "played";
  } catch (const IndexOutOfRangeError& error) {
    EXPECT_STREQ(error.what(), "AudioService::PlayEffect(): sound 3: the sound table holds 3 sounds");
  }
  EXPECT_THROW(recording.StartLoop(-1), IndexOutOfRangeError);
  EXPECT_THROW(recording.PlayMusic(7, 0.0f), IndexOutOfRangeError);
  // Running out of slots is not an error like a bad id: the call returns 0 instead of throwing, so
  // 0 can never be a real handle.
  for (int i = 0; i < AudioService::kMaxLoops; ++i) EXPECT_NE(recording.StartLoop(1), 0);
  EXPECT_EQ(recording.StartLoop(1), 0) << "every loop slot is taken";
}

// A platform installs its device's service after the game has set its sounds up on the silent one.
TEST_F(AudioServiceTest, TheStateCarriesOverToTheServiceInstalledLater) {
  AudioService::Install(nullptr);
  AudioService& silent = AudioService::Current();
  EXPECT_EQ(silent.SoundCount(), 3) << "the table went back with the rest";
  silent.SetEnabled(true);
  silent.SetMusicVolume(0.25f);
  const AudioService::LoopHandle hum = silent.StartLoop(1);
  silent.PlayMusic(2, 1.0f);

  RecordingAudioService device;
  // Install returns the service that was current before. Running loops move over under their old
  // handles, so hum, started on the silent service, still names its loop on the device.
  EXPECT_EQ(&AudioService::Install(&device), &silent);
  EXPECT_EQ(device.SoundCount(), 3);
  EXPECT_EQ(device.SoundingLoops(), std::vector<AudioService::SoundId>{1});
  EXPECT_EQ(device.SoundingMusic(), 2);
  EXPECT_FLOAT_EQ(device.VoicedMusicVolume(), 0.25f);
  EXPECT_TRUE(device.LoopActive(hum));
  device.SetEnabled(false);
  {
    // Takes its state from device, including the switch just turned off. When it is destroyed the
    // silent service becomes current, not device, even though device is still alive.
    RecordingAudioService shortLived;
    AudioService::Install(&shortLived);
    EXPECT_FALSE(shortLived.Enabled());
    EXPECT_TRUE(shortLived.Silent());
  }  // uninstalls itself: the silent service holds the state again
  EXPECT_EQ(&AudioService::Current(), &silent);
  EXPECT_FALSE(silent.Enabled());
  EXPECT_EQ(silent.Music(), 2);
  AudioService::Install(&recording);
}

}  // namespace
}  // namespace engine
