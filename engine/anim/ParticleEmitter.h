#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <span>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Random.h"

namespace engine {

class TypeInfo;
struct EnumInfo;

// Emits particles from its object's position along its +z axis, within a cone, while playing; each lives
// `lifetime` seconds, moving in a straight line, its size and colour going from their start to their end values.
// The particles live in a buffer of `maxParticles` made at creation: a full buffer drops new particles, and
// playing, stepping and drawing allocate nothing. While active and enabled it is in its engine's
// ParticleEmitterList, from which the renderer draws Particles() after the frame.
//
// Designer data: {"type": "ParticleEmitter", "rate": 40, "lifetime": 0.3, "speed": 4, "coneAngle": 10,
// "startSize": 0.3, "endSize": 0.05, "startColor": "#ffd040ff", "endColor": "#ff300000", "playOnStart": false}
//
// Steps once per frame (OnFrame) with the scaled frame time: existing particles age and move first, then new ones
// are born at their exact moments within the frame. Directions come from the emitter's own generator, never the
// shared one, so effects do not change the game's random sequence.
class ParticleEmitter : public Component {
 public:
  enum class SimulationSpace {
    World,  // particles stay where they were emitted (flames trail behind a moving racer)
    Local,  // particles move with the emitter; positions are in its local axes
  };
  struct Particle {
    glm::vec3 position;  // in the simulation space
    glm::vec3 velocity;  // units/s, in the simulation space
    float age;           // s since birth, < lifetime
  };

  static const TypeInfo& StaticType();
  ParticleEmitter();
  ~ParticleEmitter() override;

  // Starts emitting, the first particle at once; particles still alive go on. Does nothing while playing.
  void Play();
  // Stops emitting; particles alive live out their lifetime.
  void Stop();
  // Removes every particle.
  void Clear();
  bool IsPlaying() const { return playing_; }

  std::span<const Particle> Particles() const { return {particles_.data(), particles_.size()}; }
  std::size_t ParticleCount() const { return particles_.size(); }
  // Size, colour and world position of a particle of this emitter, for drawing.
  float SizeOf(const Particle& particle) const;
  glm::vec4 ColorOf(const Particle& particle) const;
  glm::vec3 WorldPositionOf(const Particle& particle) const;

  // One step of `seconds` of scaled game time (<= 0: nothing happens).
  void Advance(float seconds);

  // Particles per second while playing, >= 0 (default 10).
  float Rate() const { return rate_; }
  void SetRate(float perSecond);
  // Seconds each particle lives, > 0 (default 1).
  float Lifetime() const { return lifetime_; }
  void SetLifetime(float seconds);
  // Start speed, units/s, >= 0 (default 1).
  float Speed() const { return speed_; }
  void SetSpeed(float unitsPerSecond);
  // Half-angle of the emission cone around +z, degrees in [0, 180] (default 15; 0 is a straight line).
  float ConeAngle() const { return coneAngle_; }
  void SetConeAngle(float degrees);
  // World units at birth and at the end of life, >= 0 (default 0.2 and 0.2).
  float StartSize() const { return startSize_; }
  void SetStartSize(float size);
  float EndSize() const { return endSize_; }
  void SetEndSize(float size);
  // RGBA at birth and at the end of life, each channel finite (default opaque white, both).
  glm::vec4 StartColor() const { return startColor_; }
  void SetStartColor(const glm::vec4& color);
  glm::vec4 EndColor() const { return endColor_; }
  void SetEndColor(const glm::vec4& color);
  // Buffer size, 1..kMaxCapacity (default 100). Setting it makes a new buffer and clears: not for every frame.
  int MaxParticles() const { return maxParticles_; }
  void SetMaxParticles(int count);
  static constexpr int kMaxCapacity = 10000;
  // Changing the space clears the particles.
  SimulationSpace Space() const { return space_; }
  void SetSpace(SimulationSpace space);
  // Starts playing the first time it is switched on (default true).
  bool PlayOnStart() const { return playOnStart_; }
  void SetPlayOnStart(bool play) { playOnStart_ = play; }
  // Seed of the emitter's own generator, applied at creation and when set (default 0).
  std::int32_t RandomSeed() const { return randomSeed_; }
  void SetRandomSeed(std::int32_t seed);

 private:
  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnFrame() override;

  void Emit(float age);

  static constexpr float kDefaultRate = 10.0f, kDefaultLifetime = 1.0f, kDefaultSpeed = 1.0f, kDefaultConeAngle = 15.0f,
                         kDefaultSize = 0.2f;
  static constexpr int kDefaultMaxParticles = 100;

  float rate_ = kDefaultRate;
  float lifetime_ = kDefaultLifetime;
  float speed_ = kDefaultSpeed;
  float coneAngle_ = kDefaultConeAngle;
  float startSize_ = kDefaultSize;
  float endSize_ = kDefaultSize;
  glm::vec4 startColor_{1.0f};
  glm::vec4 endColor_{1.0f};
  int maxParticles_ = kDefaultMaxParticles;
  SimulationSpace space_ = SimulationSpace::World;
  bool playOnStart_ = true;
  std::int32_t randomSeed_ = 0;

  std::vector<Particle> particles_;  // capacity maxParticles_, size the particles alive
  RandomGenerator random_;
  float pending_ = 0;  // particles owed, fractional; the next one is born when it reaches 1
  bool playing_ = false;
  bool startedOnce_ = false;
};

const EnumInfo& ReflectEnum(ParticleEmitter::SimulationSpace*);

}  // namespace engine
