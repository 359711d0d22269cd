#pragma once

#include "engine/audio/Envelope.h"

namespace engine {

// One note or noise burst of a synthesized sound: an oscillator (or noise) with a pitch sweep, shaped by an
// envelope and two one-pole filters. Plain data; Synthesizer renders it.
struct SynthVoice {
  enum class Waveform { Sine, Square, Saw, Triangle, Noise };

  Waveform waveform = Waveform::Sine;
  float start = 0.0f;         // s from the start of the sound
  float held = 0.1f;          // s from the voice's start to its release
  float frequency = 440.0f;   // Hz at the start (not used by noise)
  float endFrequency = 0.0f;  // Hz at the end of the release, reached exponentially; 0: no sweep
  Envelope envelope;
  float gain = 1.0f;          // linear, before the sound's normalisation
  float lowPass = 0.0f;       // Hz, cut-off of a one-pole low-pass at the start; 0: none
  float lowPassEnd = 0.0f;    // Hz, its cut-off at the end, swept exponentially; 0: as lowPass
  bool steepLowPass = false;  // two low-pass poles instead of one: 12 dB per octave above the cut-off, not 6
  float highPass = 0.0f;      // Hz, cut-off of a one-pole high-pass; 0: none

  // s from the voice's start until it is silent again.
  float Length() const { return held + envelope.release; }
};

}  // namespace engine
