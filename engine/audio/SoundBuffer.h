#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// One rendered sound: mono 16-bit samples at kSampleRate, the format the audio service plays without conversion.
// A loop is played end to end without a gap, so its last sample leads into its first.
struct SoundBuffer {
  static constexpr int kSampleRate = 44100;  // samples per second
  static constexpr int kFullScale = 32767;   // largest sample magnitude

  std::string name;                   // short file-name-safe name ("jetpack"); the WAV of `jetstack sounds`
  std::vector<std::int16_t> samples;  // mono
  bool loop = false;                  // played over and over (the jetpack, the music)

  double Seconds() const { return static_cast<double>(samples.size()) / kSampleRate; }
  // Largest sample magnitude, 0 for an empty sound.
  int Peak() const;
};

}  // namespace engine
