/*
 * Tracks emitters by address without owning them.
 */
#include "engine/anim/ParticleEmitterList.h"

#include <algorithm>

namespace engine {

ParticleEmitterList::ParticleEmitterList(Engine&) {}

void ParticleEmitterList::Add(ParticleEmitter& emitter) {
  // Adding an emitter twice keeps one entry, so a single Remove is enough.
  if (std::find(emitters_.begin(), emitters_.end(), &emitter) == emitters_.end()) emitters_.push_back(&emitter);
}

void ParticleEmitterList::Remove(ParticleEmitter& emitter) {
  const auto found = std::find(emitters_.begin(), emitters_.end(), &emitter);
  if (found == emitters_.end()) return;
  *found = emitters_.back();
  // The last entry has filled the gap, so order changes.
  emitters_.pop_back();
}

}  // namespace engine
