/*
 * Builds the game's sound table by describing each effect as a few synthesizer voices. Voice fills
 * in the common settings, and the effect functions add filters and pitch glides. OneShot sizes the
 * buffer, has Mix render the voices into it and finishes the result, while Jetpack calls Mix
 * itself because it has to loop. Render puts the effects and the music together in the order of
 * Id.
 */
#include "game/ui/GameSounds.h"

#include <algorithm>
#include <string>

#include "engine/audio/MusicScore.h"
#include "engine/audio/Synthesizer.h"

namespace game {

namespace {

using engine::Envelope;
using engine::SynthVoice;
using Wave = SynthVoice::Waveform;

constexpr float kEffectPeak = 0.85f;   // of full scale
constexpr float kOneShotPad = 0.01f;   // s of silence after a one-shot's last voice
constexpr double kJetpackLoop = 1.0;   // s
constexpr double kJetpackTail = 0.15;  // s rendered past the loop and crossfaded into its front

// Sets only what the voices here have in common; filters and end frequencies are set on the
// returned voice. The noise voices pass a frequency of 0.
SynthVoice Voice(Wave wave, float start, float held, float frequency, Envelope envelope, float gain) {
  SynthVoice voice;
  voice.waveform = wave;
  voice.start = start;
  voice.held = held;
  voice.frequency = frequency;
  voice.envelope = envelope;
  voice.gain = gain;
  return voice;
}

std::vector<float> Mix(engine::Synthesizer& synthesizer, const std::vector<SynthVoice>& voices, double seconds) {
  std::vector<float> mix(engine::Synthesizer::Samples(seconds), 0.0f);
  for (const SynthVoice& voice : voices) synthesizer.Render(voice, mix);
  return mix;
}

// The buffer must reach the end of the voice that finishes last, which need not be the last one
// listed, hence the maximum over start plus length. An empty list would give just the 0.01 s of
// padding.
engine::SoundBuffer OneShot(engine::Synthesizer& synthesizer, const char* name, const std::vector<SynthVoice>& voices,
                            float peak = kEffectPeak) {
  float end = 0.0f;
  for (const SynthVoice& voice : voices) end = std::max(end, voice.start + voice.Length());
  return engine::Synthesizer::FinishOneShot(name, Mix(synthesizer, voices, end + kOneShotPad), peak);
}

// A steady roar: low-passed noise with a little air on top, over a deeper rumble and a soft 55 Hz saw, looped
// seamlessly.
engine::SoundBuffer Jetpack(engine::Synthesizer& synthesizer) {
  const Envelope steady{0.0f, 0.0f, 1.0f, 0.0f};
  // All four voices span the full 1.15 s, so none begins or ends inside the loop. Only 1.0 s is
  // kept as the loop, and the other 0.15 s goes into the crossfade. At 55 Hz the drone completes
  // 55 whole cycles in that second, so it meets its own start in phase.
  const float length = static_cast<float>(kJetpackLoop + kJetpackTail);
  SynthVoice roar = Voice(Wave::Noise, 0.0f, length, 0.0f, steady, 1.2f);
  roar.lowPass = 600.0f;
  roar.steepLowPass = true;
  roar.highPass = 60.0f;
  SynthVoice air = Voice(Wave::Noise, 0.0f, length, 0.0f, steady, 0.12f);
  air.lowPass = 2500.0f;
  air.steepLowPass = true;
  air.highPass = 400.0f;
  SynthVoice rumble = Voice(Wave::Noise, 0.0f, length, 0.0f, steady, 2.5f);
  rumble.lowPass = 140.0f;
  rumble.steepLowPass = true;
  SynthVoice drone = Voice(Wave::Saw, 0.0f, length, 55.0f, steady, 0.12f);
  drone.lowPass = 400.0f;
  std::vector<float> mix = Mix(synthesizer, {roar, air, rumble, drone}, kJetpackLoop + kJetpackTail);
  return engine::Synthesizer::FinishLoop("jetpack", std::move(mix), engine::Synthesizer::Samples(kJetpackLoop), 0.7f);
}

// Two bell-like notes a fifth apart, E6 then B6, over a soft octave below.
engine::SoundBuffer Pickup(engine::Synthesizer& synthesizer) {
  const Envelope bell{0.002f, 0.12f, 0.25f, 0.22f};
  // The second note enters at 0.07 s, just as the first one's held time runs out. The triangle's
  // 987.8 Hz is half of 1975.5 Hz, so it doubles the second note an octave down.
  return OneShot(
      synthesizer, "pickup",
      {Voice(Wave::Sine, 0.0f, 0.07f, 1318.5f, bell, 0.8f), Voice(Wave::Sine, 0.07f, 0.12f, 1975.5f, bell, 0.8f),
       Voice(Wave::Triangle, 0.07f, 0.12f, 987.8f, bell, 0.25f)});
}

// Noise rising through an opening filter, then falling away.
engine::SoundBuffer Start(engine::Synthesizer& synthesizer) {
  // Noise and tone are both held for 0.35 s, so the filter's sweep from 250 to 5000 Hz and the
  // pitch's rise from 180 to 520 Hz go together.
  SynthVoice air = Voice(Wave::Noise, 0.0f, 0.35f, 0.0f, Envelope{0.3f, 0.05f, 0.8f, 0.35f}, 1.0f);
  air.lowPass = 250.0f;
  air.lowPassEnd = 5000.0f;
  air.highPass = 80.0f;
  SynthVoice rise = Voice(Wave::Sine, 0.0f, 0.35f, 180.0f, Envelope{0.3f, 0.05f, 0.6f, 0.3f}, 0.3f);
  rise.endFrequency = 520.0f;
  return OneShot(synthesizer, "start", {air, rise});
}

// C major arpeggio up to the octave, the last note held.
engine::SoundBuffer Win(engine::Synthesizer& synthesizer) {
  const Envelope pluck{0.005f, 0.08f, 0.6f, 0.12f};
  const Envelope last{0.005f, 0.15f, 0.7f, 0.35f};
  const float notes[] = {523.25f, 659.25f, 783.99f};
  std::vector<SynthVoice> voices;
  // Notes start at 0, 0.12 and 0.24 s, each held for 0.1 s. Every pitch is played twice, by a
  // filtered square and by a plain triangle at twice its gain.
  for (int i = 0; i < 3; ++i) {
    SynthVoice lead = Voice(Wave::Square, 0.12f * i, 0.1f, notes[i], pluck, 0.25f);
    lead.lowPass = 3000.0f;
    voices.push_back(lead);
    voices.push_back(Voice(Wave::Triangle, 0.12f * i, 0.1f, notes[i], pluck, 0.5f));
  }
  // 0.36 s is the next step of the same 0.12 s beat. Below this note lies its lower octave, 523.25
  // Hz, and above it the third, 1318.5 Hz, which fills out the final chord.
  SynthVoice top = Voice(Wave::Square, 0.36f, 0.45f, 1046.5f, last, 0.25f);
  top.lowPass = 3000.0f;
  voices.push_back(top);
  voices.push_back(Voice(Wave::Triangle, 0.36f, 0.45f, 523.25f, last, 0.5f));
  voices.push_back(Voice(Wave::Triangle, 0.36f, 0.45f, 1318.5f, last, 0.3f));
  return OneShot(synthesizer, "win", voices);
}

// Three falling semitones, the last one sagging further.
engine::SoundBuffer Lose(engine::Synthesizer& synthesizer) {
  const Envelope step{0.01f, 0.1f, 0.7f, 0.1f};
  const Envelope last{0.01f, 0.2f, 0.6f, 0.4f};
  // Builds the saw line only; each note is paired below with a triangle at half its frequency,
  // such as 196 Hz under 392 Hz. Only the last note passes an end frequency: going from 329.6 to
  // 277.2 Hz takes it down three more semitones.
  const auto note = [&](float start, float held, float frequency, const Envelope& envelope, float end = 0.0f) {
    SynthVoice voice = Voice(Wave::Saw, start, held, frequency, envelope, 0.3f);
    voice.lowPass = 1400.0f;
    voice.endFrequency = end;
    return voice;
  };
  return OneShot(synthesizer, "lose",
                 {note(0.0f, 0.18f, 392.0f, step), Voice(Wave::Triangle, 0.0f, 0.18f, 196.0f, step, 0.4f),
                  note(0.25f, 0.18f, 370.0f, step), Voice(Wave::Triangle, 0.25f, 0.18f, 185.0f, step, 0.4f),
                  note(0.5f, 0.18f, 349.2f, step), Voice(Wave::Triangle, 0.5f, 0.18f, 174.6f, step, 0.4f),
                  note(0.75f, 0.5f, 329.6f, last, 277.2f), Voice(Wave::Triangle, 0.75f, 0.5f, 164.8f, last, 0.4f)});
}

// A short falling blip with a tick of noise on top.
engine::SoundBuffer Click(engine::Synthesizer& synthesizer) {
  SynthVoice blip = Voice(Wave::Triangle, 0.0f, 0.008f, 1800.0f, Envelope{0.001f, 0.006f, 0.4f, 0.015f}, 0.8f);
  blip.endFrequency = 900.0f;
  SynthVoice tick = Voice(Wave::Noise, 0.0f, 0.003f, 0.0f, Envelope{0.0005f, 0.002f, 0.2f, 0.004f}, 0.4f);
  tick.highPass = 2500.0f;
  // The peak is 0.6 instead of the default 0.85, which keeps the click below the other one-shots.
  return OneShot(synthesizer, "click", {blip, tick}, 0.6f);
}

}  // namespace

std::vector<engine::SoundBuffer> GameSounds::Render(const engine::MusicScore* music) {
  engine::Synthesizer synthesizer;
  std::vector<engine::SoundBuffer> sounds;
  // A sound's position in this vector is its Id, so the calls below must follow the enum. A new
  // sound needs its enumerator and its push at the same place.
  sounds.reserve(static_cast<std::size_t>(Id::Count));
  sounds.push_back(Jetpack(synthesizer));
  sounds.push_back(Pickup(synthesizer));
  sounds.push_back(Start(synthesizer));
  sounds.push_back(Win(synthesizer));
  sounds.push_back(Lose(synthesizer));
  sounds.push_back(Click(synthesizer));
  if (music != nullptr) {
    sounds.push_back(music->Render("music"));
  } else {
    // Without a score the slot is still filled, so the table keeps one entry per Id and the music
    // id stays a valid index.
    engine::SoundBuffer none;
    none.name = "music";
    none.loop = true;
    sounds.push_back(std::move(none));
  }
  return sounds;
}

}  // namespace game
