/*
 * Computes loudness as a pure function of time, with no state between calls, so samples may be
 * asked for in any order. Level picks the phase and leaves attack, decay and sustain to Held,
 * which it also uses to find where the release starts.
 */
#include "engine/audio/Envelope.h"

#include <algorithm>

#include "engine/data/Reflection.h"

namespace engine {

const TypeInfo& Envelope::StaticType() {
  static const TypeInfo type = TypeInfo::Builder<Envelope>("Envelope")
                                   .Field("attack", &Envelope::attack)
                                   .Field("decay", &Envelope::decay)
                                   .Field("sustain", &Envelope::sustain)
                                   .Field("release", &Envelope::release)
                                   .Build();
  return type;
}

namespace {

// The level before any release.
float Held(const Envelope& envelope, float t) {
  if (t < envelope.attack) return t / envelope.attack;
  t -= envelope.attack;
  // With attack 0.1, decay 0.2 and sustain 0.5, time 0.2 is halfway down the decay and gives 0.75.
  // A zero attack or decay fails its comparison, so neither is divided by.
  if (t < envelope.decay) return 1.0f + (envelope.sustain - 1.0f) * (t / envelope.decay);
  return envelope.sustain;
}

}  // namespace

float Envelope::Level(float t, float held) const {
  if (t < 0.0f) return 0.0f;
  if (t < held) return Held(*this, t);
  const float since = t - held;
  // This also covers a release of 0, which would otherwise divide by zero below.
  if (since >= release) return 0.0f;
  return Held(*this, held) * (1.0f - since / release);
}

}  // namespace engine
