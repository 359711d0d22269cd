#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/Envelope.h"
#include "engine/audio/SoundBuffer.h"
#include "engine/audio/SynthVoice.h"
#include "engine/data/DataAsset.h"

namespace engine {

struct EnumInfo;

// A loop of music composed as designer data: a tempo, instruments (a waveform, an envelope, a gain and a low-pass
// each) and tracks of notes, rendered by the synthesizer into one seamless loop at start-up:
//
//   {"type": "MusicScore", "tempo": 120, "beatsPerBar": 4, "bars": 4,
//    "instruments": [{"name": "bass", "waveform": "Triangle", "gain": 0.5, "lowPass": 900,
//                     "envelope": {"attack": 0.01, "decay": 0.2, "sustain": 0.6, "release": 0.1}}],
//    "tracks": [{"instrument": "bass", "notes": [{"beat": 0, "length": 1, "pitch": "C3", "velocity": 0.8}]}]}
//
// Beats count from the loop's start; a note ringing past the loop's end goes on at its front, so the loop has no
// seam. Pitches are note names: a letter A to G, an optional '#' or 'b', an octave 0 to 8 ("A4" is 440 Hz).
// Loading checks every value and names the first field of each problem: the tempo, the bar count and length (the
// loop at most kMaxLoopSeconds long), each instrument's envelope, gain and name (given once), each track's
// instrument (one of the names), each note's beat (inside the loop), length, pitch and velocity.
class MusicScore : public DataAsset {
 public:
  static constexpr double kMaxLoopSeconds = 60.0;  // keeps the start-up render short

  struct Instrument {
    static const TypeInfo& StaticType();

    std::string name;  // what tracks call it, unique
    SynthVoice::Waveform waveform = SynthVoice::Waveform::Triangle;
    Envelope envelope;
    float gain = 0.5f;     // 0..1, linear, before the loop's normalisation
    float lowPass = 0.0f;  // Hz; 0: none
  };
  struct Note {
    static const TypeInfo& StaticType();

    float beat = 0.0f;         // beats from the loop's start, inside the loop
    float length = 1.0f;       // beats held before the release, > 0
    std::string pitch = "A4";  // note name
    float velocity = 1.0f;     // 0..1
  };
  struct Track {
    static const TypeInfo& StaticType();

    std::string instrument;  // the name of one of the instruments
    std::vector<Note> notes;
  };

  static const TypeInfo& StaticType();

  float tempo = 120.0f;  // beats per minute, 20 to 400
  std::int32_t beatsPerBar = 4;
  std::int32_t bars = 4;
  std::vector<Instrument> instruments;
  std::vector<Track> tracks;

  // s of one pass of the loop.
  double LoopSeconds() const;
  // Hz of a note name; 0 when `name` is not one.
  static float PitchFrequency(std::string_view name);
  // The loop, named `name`, peaking at 0.8 of full scale. InvalidOperationError naming the asset (or `name` for a
  // score made in code) and the first
  // problem for values that loading would refuse.
  SoundBuffer Render(std::string name) const;
};

const EnumInfo& ReflectEnum(SynthVoice::Waveform*);

}  // namespace engine
