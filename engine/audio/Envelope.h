#pragma once

namespace engine {

class TypeInfo;

// Attack, decay, sustain, release: the loudness of a voice over time, 0..1. It rises from 0 to 1 over `attack`,
// falls to `sustain` over `decay`, holds there until the voice is released, then falls to 0 over `release`.
struct Envelope {
  static const TypeInfo& StaticType();

  float attack = 0.005f;  // s
  float decay = 0.05f;    // s
  float sustain = 1.0f;   // level held after the decay, 0..1
  float release = 0.02f;  // s

  // The level `t` seconds after the voice started, released `held` seconds after its start (possibly before the
  // attack and decay are over: the release then starts from the level reached). 0 before 0 and after the release.
  float Level(float t, float held) const;
};

}  // namespace engine
