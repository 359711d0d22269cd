/*
 * Scans for the largest magnitude; widened to int, a sample of -32768 gives 32768.
 */
#include "engine/audio/SoundBuffer.h"

#include <cstdlib>

namespace engine {

int SoundBuffer::Peak() const {
  int peak = 0;
  for (const std::int16_t sample : samples) peak = std::max(peak, std::abs(static_cast<int>(sample)));
  return peak;
}

}  // namespace engine
