/*
 * Checks music scores from their JSON text to the rendered sound. Broken scores are written to a
 * scratch folder and loaded through the asset database, where each must fail with one exact
 * message naming file, field and problem. Note names are converted to frequencies directly, and a
 * score built in code is rendered to a loop whose samples show where the note sounds.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/audio/MusicScore.h"
#include "engine/audio/RegisterAudioTypes.h"
#include "engine/data/AssetDatabase.h"
#include "engine/data/AssetError.h"
#include "engine/data/TypeRegistry.h"
#include "tests/engine/data/DataTestTypes.h"

namespace engine {
namespace {

// One bar of two beats at 120 beats per minute: a second of music.
std::string Score(const std::string& tempo = "120", const std::string& instrument = R"("name": "bell")",
                  const std::string& track = R"("instrument": "bell")",
                  const std::string& note = R"("beat": 0, "length": 1, "pitch": "A4")") {
  // Each argument is pasted in as JSON text: the tempo as a bare value, the others as the inside
  // of an object's braces. A case can so replace one part and leave the rest as it is.
  return R"({"type": "MusicScore", "tempo": )" + tempo + R"(, "beatsPerBar": 2, "bars": 1, "instruments": [{)" +
         instrument + R"(}], "tracks": [{)" + track + R"(, "notes": [{)" + note + "}]}]}";
}

// The label becomes part of the gtest test name, so labels must be unique and hold only letters,
// digits and underscores.
struct BadScore {
  const char* label;
  std::string text;
  const char* message;
};

class MusicScoreBadTest : public testing::TestWithParam<BadScore> {};

TEST_P(MusicScoreBadTest, LoadingNamesTheFileTheFieldAndTheProblem) {
  datatest::ScratchFolder folder;
  folder.Write("sounds/music.json", GetParam().text);
  TypeRegistry registry;
  // The types must be registered before the load, which looks them up by the names used in the
  // file.
  RegisterDataTypes(registry);
  RegisterAudioTypes(registry);
  AssetDatabase database(folder.Path(), registry);
  try {
    database.Load<MusicScore>("sounds/music.json");
    // Reached only if the broken score loads, which is the failure here.
    FAIL() << "loaded";
  } catch (const AssetError& error) {
    EXPECT_EQ(std::string(error.what()), GetParam().message);
  }
}

// Most cases change a single value. One bar of two beats has beats from 0 up to but not including
// 2, so beat 2 is already outside. In the case that isn't JSON, column 33 is the closing brace,
// standing where the tempo's value should be.
INSTANTIATE_TEST_SUITE_P(
    Cases, MusicScoreBadTest,
    testing::Values(
        BadScore{"tempo", Score("0"),
                 "AssetDatabase::Load(): sounds/music.json: field 'tempo': 0 is not a tempo from 20 to 400 beats per "
                 "minute"},
        BadScore{
            "pitch",
            Score("120", R"("name": "bell")", R"("instrument": "bell")", R"("beat": 0, "length": 1, "pitch": "H4")"),
            "AssetDatabase::Load(): sounds/music.json: field 'tracks[0].notes[0].pitch': 'H4' is not a note "
            "name such as C4, F#3 or Bb5"},
        BadScore{
            "beat_past_the_loop",
            Score("120", R"("name": "bell")", R"("instrument": "bell")", R"("beat": 2, "length": 1, "pitch": "A4")"),
            "AssetDatabase::Load(): sounds/music.json: field 'tracks[0].notes[0].beat': 2 is not a beat inside "
            "the loop's 2 (from 0)"},
        BadScore{"unknown_instrument", Score("120", R"("name": "bell")", R"("instrument": "horn")"),
                 "AssetDatabase::Load(): sounds/music.json: field 'tracks[0].instrument': 'horn' is not the name of "
                 "an instrument"},
        BadScore{"sustain", Score("120", R"("name": "bell", "envelope": {"sustain": 2})"),
                 "AssetDatabase::Load(): sounds/music.json: field 'instruments[0].envelope': sustain 2 is not a "
                 "level from 0 to 1"},
        BadScore{"waveform", Score("120", R"("name": "bell", "waveform": "Organ")"),
                 "AssetDatabase::Load(): sounds/music.json: field 'instruments[0].waveform': unknown "
                 "SynthVoice.Waveform 'Organ' (one of: Sine, Square, Saw, Triangle, Noise)"},
        BadScore{"not_json", "{\"type\": \"MusicScore\", \"tempo\": }",
                 "AssetDatabase::Load(): sounds/music.json: parse error at line 1, column 33: syntax error while "
                 "parsing value - unexpected '}'; expected '[', '{', or a literal"}),
    [](const testing::TestParamInfo<BadScore>& info) { return std::string(info.param.label); });

TEST(MusicScoreTest, NoteNamesGiveTheirEqualTemperedPitch) {
  struct Case {
    const char* name;
    float hertz;
  };
  // A frequency of 0 means the name was refused: an unknown letter, a missing octave, lower case,
  // trailing text, or a note too high, as A9 is. The octave goes with the letter before the
  // accidental applies, so Cb4 is a semitone below C4, at 246.942 Hz, and not near B4.
  const Case cases[] = {{"A4", 440.0f},   {"A3", 220.0f},    {"C4", 261.626f}, {"C#4", 277.183f}, {"Db4", 277.183f},
                        {"B8", 7902.13f}, {"Cb4", 246.942f}, {"H4", 0.0f},     {"A9", 0.0f},      {"A", 0.0f},
                        {"A#", 0.0f},     {"a4", 0.0f},      {"A4x", 0.0f}};
  for (const Case& c : cases) EXPECT_NEAR(MusicScore::PitchFrequency(c.name), c.hertz, 0.01f) << c.name;
}

// A note ringing past the loop's end goes on at its front.
TEST(MusicScoreTest, RendersOneSeamlessLoopWithTheLastNoteRingingIntoTheFront) {
  MusicScore score;
  score.tempo = 120.0f;
  score.beatsPerBar = 2;
  score.bars = 1;
  score.instruments.push_back({"bell", SynthVoice::Waveform::Sine, Envelope{0.01f, 0.1f, 0.5f, 0.3f}, 0.5f, 0.0f});
  score.tracks.push_back({"bell", {{1.5f, 0.5f, "A4", 1.0f}}});
  const SoundBuffer loop = score.Render("music");
  EXPECT_TRUE(loop.loop);
  // Two beats at 120 a minute are 1 s; the ringing tail doesn't make the buffer longer.
  EXPECT_NEAR(loop.Seconds(), 1.0, 1e-3);
  // Beat 1.5 is 0.75 s in; held 0.25 s, it rings 0.3 s more, to 0.3 s past the front.
  int front = 0, middle = 0;
  // The two windows keep clear of the edges. The tail sounds until 0.3 s, so 0.05 to 0.2 must be
  // loud; the note itself starts at 0.75 s, so 0.4 to 0.7 must be pure silence.
  for (std::size_t i = 0; i < loop.samples.size(); ++i) {
    const double t = static_cast<double>(i) / SoundBuffer::kSampleRate;
    if (t > 0.05 && t < 0.2) front = std::max(front, std::abs(static_cast<int>(loop.samples[i])));
    if (t > 0.4 && t < 0.7) middle = std::max(middle, std::abs(static_cast<int>(loop.samples[i])));
  }
  EXPECT_GT(front, 1000);
  EXPECT_EQ(middle, 0);

  // A score changed in code never passes the loader's checks, so rendering has to refuse the bad
  // pitch itself. Its message starts with the name given to the render call instead of a file
  // path.
  score.tracks[0].notes[0].pitch = "X";
  try {
    score.Render("music");
    FAIL() << "rendered";
  } catch (const InvalidOperationError& error) {
    EXPECT_STREQ(
        error.what(),
        "MusicScore::Render(): music: tracks[0].notes[0].pitch: 'X' is not a note name such as C4, F#3 or Bb5");
  }
}

}  // namespace
}  // namespace engine
