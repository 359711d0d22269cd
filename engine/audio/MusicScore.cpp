/*
 * Checks a score written as data and renders it into one looping sound. The reflection functions
 * describe the score and its nested types, and the score's own type carries the value check, which
 * Render runs again before it touches a note. Render then turns each note into a synthesizer
 * voice, mixes all voices into a single buffer one loop long and hands that over to be finished as
 * a loop. The note-name parser serves both sides: the check uses it to refuse bad pitches, the
 * render to get frequencies.
 */
#include "engine/audio/MusicScore.h"

#include <fmt/format.h>

#include <cmath>

#include "engine/audio/Synthesizer.h"
#include "engine/core/Errors.h"
#include "engine/data/EnumInfo.h"
#include "engine/data/Reflection.h"

namespace engine {

namespace {

constexpr float kMusicPeak = 0.8f;            // of full scale
constexpr double kMusicShiftSeconds = 0.005;  // the loop's start may move this far to meet a zero crossing

// Returns the first problem in the order attack, decay, sustain, release, or an empty text when
// there is none. The sustain test is negated as a whole so that NaN is refused as well.
std::string EnvelopeProblem(const Envelope& envelope) {
  const auto seconds = [](float value) { return std::isfinite(value) && value >= 0.0f && value <= 10.0f; };
  if (!seconds(envelope.attack)) return fmt::format("attack {} is not a time from 0 to 10 s", envelope.attack);
  if (!seconds(envelope.decay)) return fmt::format("decay {} is not a time from 0 to 10 s", envelope.decay);
  if (!(envelope.sustain >= 0.0f && envelope.sustain <= 1.0f)) {
    return fmt::format("sustain {} is not a level from 0 to 1", envelope.sustain);
  }
  if (!seconds(envelope.release)) return fmt::format("release {} is not a time from 0 to 10 s", envelope.release);
  return {};
}

// Works from the outside in: the loop's own numbers, then the instruments, then the tracks that
// refer to them. Each Check call passes an empty text for a good value. Render relies on what is
// established here, so loosening a rule means looking there too.
void CheckMusicScoreValues(const MusicScore& score, FieldProblems& problems) {
  problems.Check("tempo", "MusicScore::tempo",
                 score.tempo >= 20.0f && score.tempo <= 400.0f
                     ? std::string()
                     : fmt::format("{} is not a tempo from 20 to 400 beats per minute", score.tempo));
  problems.Check("beatsPerBar", "MusicScore::beatsPerBar",
                 score.beatsPerBar >= 1 && score.beatsPerBar <= 16
                     ? std::string()
                     : fmt::format("{} is not a number of beats from 1 to 16", score.beatsPerBar));
  problems.Check("bars", "MusicScore::bars",
                 score.bars >= 1 && score.bars <= 256
                     ? std::string()
                     : fmt::format("{} is not a number of bars from 1 to 256", score.bars));
  // A tempo of 0 would make LoopSeconds divide by zero. Problems in instruments and tracks are
  // therefore listed only once these three values are right.
  if (!problems.Empty()) return;  // the loop's length and the beats below depend on these
  // 30 bars of 4 beats at 120 last exactly 60 s and pass; 31 bars last 62 s and are refused.
  // Checking goes on afterwards, since the beat count is still usable.
  if (score.LoopSeconds() > MusicScore::kMaxLoopSeconds) {
    problems.Check("bars", "MusicScore::bars",
                   fmt::format("{} bars of {} beats at {} beats per minute last {:.1f} s, more than {} s", score.bars,
                               score.beatsPerBar, score.tempo, score.LoopSeconds(), MusicScore::kMaxLoopSeconds));
  }
  if (score.instruments.empty()) problems.Check("instruments", "MusicScore::instruments", "no instrument is given");
  for (std::size_t i = 0; i < score.instruments.size(); ++i) {
    const MusicScore::Instrument& instrument = score.instruments[i];
    const std::string at = fmt::format("instruments[{}]", i);
    if (instrument.name.empty()) problems.Check(at + ".name", "MusicScore::instruments", "the name is empty");
    // Compares with earlier instruments only, so the first holder of a name is left alone and each
    // later one is reported, once, against that first holder. Empty names are skipped because they
    // have their own problem above.
    for (std::size_t j = 0; j < i; ++j) {
      if (score.instruments[j].name == instrument.name && !instrument.name.empty()) {
        problems.Check(at + ".name", "MusicScore::instruments",
                       fmt::format("'{}' is the name of instruments[{}] already", instrument.name, j));
        break;
      }
    }
    problems.Check(at + ".envelope", "MusicScore::instruments", EnvelopeProblem(instrument.envelope));
    problems.Check(at + ".gain", "MusicScore::instruments",
                   instrument.gain >= 0.0f && instrument.gain <= 1.0f
                       ? std::string()
                       : fmt::format("{} is not a gain from 0 to 1", instrument.gain));
    problems.Check(at + ".lowPass", "MusicScore::instruments",
                   std::isfinite(instrument.lowPass) && instrument.lowPass >= 0.0f
                       ? std::string()
                       : fmt::format("{} is not a cut-off >= 0 Hz", instrument.lowPass));
  }
  // Beats in the whole loop. With 4 bars of 4 a note may start at 15.5 but not at 16, which is
  // already the start of the next pass.
  const double beats = static_cast<double>(score.bars) * score.beatsPerBar;
  for (std::size_t t = 0; t < score.tracks.size(); ++t) {
    const MusicScore::Track& track = score.tracks[t];
    const std::string at = fmt::format("tracks[{}]", t);
    bool known = false;
    for (const MusicScore::Instrument& instrument : score.instruments)
      known = known || instrument.name == track.instrument;
    if (!known) {
      problems.Check(at + ".instrument", "MusicScore::tracks",
                     fmt::format("'{}' is not the name of an instrument", track.instrument));
    }
    for (std::size_t n = 0; n < track.notes.size(); ++n) {
      const MusicScore::Note& note = track.notes[n];
      const std::string where = fmt::format("{}.notes[{}]", at, n);
      problems.Check(where + ".beat", "MusicScore::tracks",
                     note.beat >= 0.0f && note.beat < beats
                         ? std::string()
                         : fmt::format("{} is not a beat inside the loop's {} (from 0)", note.beat, beats));
      // Start and length are limited separately, so a note at beat 15 with length 4 is accepted in
      // a loop of 16 and rings on into the front.
      problems.Check(
          where + ".length", "MusicScore::tracks",
          note.length > 0.0f && note.length <= beats
              ? std::string()
              : fmt::format("{} is not a length above 0 and at most the loop's {} beats", note.length, beats));
      // The parser returns 0 for anything it cannot read, and no valid name gives 0, so this one
      // comparison tests the whole spelling. A small letter, as in 'c4', is refused.
      problems.Check(where + ".pitch", "MusicScore::tracks",
                     MusicScore::PitchFrequency(note.pitch) > 0.0f
                         ? std::string()
                         : fmt::format("'{}' is not a note name such as C4, F#3 or Bb5", note.pitch));
      problems.Check(where + ".velocity", "MusicScore::tracks",
                     note.velocity >= 0.0f && note.velocity <= 1.0f
                         ? std::string()
                         : fmt::format("{} is not a velocity from 0 to 1", note.velocity));
    }
  }
}

}  // namespace

// Maps the waveform names used in score data to the numbers of the enumerators; a new waveform
// needs an entry here before data can name it.
const EnumInfo& ReflectEnum(SynthVoice::Waveform*) {
  static const EnumInfo info{"SynthVoice.Waveform",
                             {{"Sine", 0}, {"Square", 1}, {"Saw", 2}, {"Triangle", 3}, {"Noise", 4}}};
  return info;
}

// Instrument, Note and Track register fields but no check of their own: a beat limit or an
// instrument name can be judged only against the whole score, so the score's check covers them
// all.
const TypeInfo& MusicScore::Instrument::StaticType() {
  static const TypeInfo type = TypeInfo::Builder<Instrument>("MusicScore.Instrument")
                                   .Field("name", &Instrument::name)
                                   .Field("waveform", &Instrument::waveform)
                                   .Field("envelope", &Instrument::envelope)
                                   .Field("gain", &Instrument::gain)
                                   .Field("lowPass", &Instrument::lowPass)
                                   .Build();
  return type;
}

const TypeInfo& MusicScore::Note::StaticType() {
  static const TypeInfo type = TypeInfo::Builder<Note>("MusicScore.Note")
                                   .Field("beat", &Note::beat)
                                   .Field("length", &Note::length)
                                   .Field("pitch", &Note::pitch)
                                   .Field("velocity", &Note::velocity)
                                   .Build();
  return type;
}

const TypeInfo& MusicScore::Track::StaticType() {
  static const TypeInfo type = TypeInfo::Builder<Track>("MusicScore.Track")
                                   .Field("instrument", &Track::instrument)
                                   .Field("notes", &Track::notes)
                                   .Build();
  return type;
}

// The table is built on the first call and shared afterwards. Check ties in the function that
// Render reaches through CheckValues.
const TypeInfo& MusicScore::StaticType() {
  static const TypeInfo type = TypeInfo::Builder<MusicScore>("MusicScore")
                                   .Base<DataAsset>()
                                   .Field("tempo", &MusicScore::tempo)
                                   .Field("beatsPerBar", &MusicScore::beatsPerBar)
                                   .Field("bars", &MusicScore::bars)
                                   .Field("instruments", &MusicScore::instruments)
                                   .Field("tracks", &MusicScore::tracks)
                                   .Check(&CheckMusicScoreValues)
                                   .Build();
  return type;
}

// The cast comes first so that the whole product is computed in double. 4 bars of 4 beats at 120
// give 16 * 60 / 120 = 8 s. The tempo must not be 0.
double MusicScore::LoopSeconds() const { return static_cast<double>(bars) * beatsPerBar * 60.0 / tempo; }

// Counts equal-tempered semitones from A4 and doubles the frequency for every 12. Bb5 is 11 - 1 =
// 10 above its C, so 12 + 10 - 9 = 13 semitones above A4, about 932.3 Hz; C4 is 9 below, about
// 261.6 Hz.
float MusicScore::PitchFrequency(std::string_view name) {
  // Semitones of each letter above C.
  static constexpr int kLetters[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  if (name.size() < 2 || name.size() > 3 || name[0] < 'A' || name[0] > 'G') return 0.0f;
  int semitone = kLetters[name[0] - 'A'];
  std::size_t at = 1;
  if (name.size() == 3) {
    if (name[1] == '#') {
      // The result may leave 0 to 11 without harm: Cb4 becomes -1, which gives the same frequency
      // as B3.
      ++semitone;
    } else if (name[1] == 'b') {
      --semitone;
    } else {
      return 0.0f;
    }
    // The octave digit sits behind the accidental; without one it stays at index 1.
    at = 2;
  }
  if (name[at] < '0' || name[at] > '8') return 0.0f;
  const int octave = name[at] - '0';
  const int fromA4 = (octave - 4) * 12 + semitone - 9;
  return 440.0f * std::pow(2.0f, static_cast<float>(fromA4) / 12.0f);
}

SoundBuffer MusicScore::Render(std::string name) const {
  // A score made in code has not been through loading, so it is checked here. The code below
  // depends on it: the tempo is not 0, every track finds its instrument and every pitch has a
  // frequency.
  FieldProblems problems;
  StaticType().CheckValues(*this, problems);
  if (!problems.Empty()) {
    const FieldProblems::Problem& first = problems.List().front();
    throw InvalidOperationError(fmt::format("MusicScore::Render(): {}: {}: {}",
                                            AssetPath().empty() ? name : AssetPath(), first.field, first.detail));
  }
  const double seconds = 60.0 / tempo;  // per beat
  const std::size_t loop = Synthesizer::Samples(LoopSeconds());
  // The mix is exactly one loop long and starts silent, since voices from all tracks are summed
  // into it.
  std::vector<float> mix(loop, 0.0f);
  Synthesizer synthesizer;
  for (const Track& track : tracks) {
    const Instrument* instrument = nullptr;
    for (const Instrument& candidate : instruments) {
      // Names are unique after the check, so at most one candidate matches and the missing break
      // changes nothing.
      if (candidate.name == track.instrument) instrument = &candidate;
    }
    for (const Note& note : track.notes) {
      SynthVoice voice;
      voice.waveform = instrument->waveform;
      // At tempo 120 a beat lasts 0.5 s, so a note at beat 2 with length 0.5 starts at 1 s and is
      // held for 0.25 s; the envelope's release then sounds beyond that.
      voice.start = static_cast<float>(note.beat * seconds);
      voice.held = static_cast<float>(note.length * seconds);
      voice.frequency = PitchFrequency(note.pitch);
      voice.envelope = instrument->envelope;
      // An instrument gain of 0.5 and a velocity of 0.8 give 0.4. These values set the balance
      // between notes; the loudness of the finished loop comes from kMusicPeak.
      voice.gain = instrument->gain * note.velocity;
      voice.lowPass = instrument->lowPass;
      synthesizer.Render(voice, mix, true);
    }
  }
  return Synthesizer::FinishLoop(std::move(name), std::move(mix), loop, kMusicPeak, kMusicShiftSeconds);
}

}  // namespace engine
