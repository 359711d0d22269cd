#pragma once

#include <vector>

#include "engine/core/Engine.h"

namespace engine {

class ParticleEmitter;

// The active and enabled particle emitters of one engine, in no fixed order, for drawing. Made on first use.
class ParticleEmitterList final : public EngineSystem {
 public:
  explicit ParticleEmitterList(Engine& engine);
  const std::vector<ParticleEmitter*>& Emitters() const { return emitters_; }

 private:
  friend class ParticleEmitter;
  void Add(ParticleEmitter& emitter);
  void Remove(ParticleEmitter& emitter);

  std::vector<ParticleEmitter*> emitters_;
};

}  // namespace engine
