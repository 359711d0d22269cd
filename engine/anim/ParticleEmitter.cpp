/*
 * Simulates the particles of one emitter. OnCreate checks the designer data, reserves the buffer
 * and seeds the generator; OnEnable and OnDisable enter and remove the emitter in the engine's
 * ParticleEmitterList. Each frame OnFrame hands the frame time to Advance, which ages and moves
 * the living particles, then turns rate and time into whole births and calls Emit for each.
 * Particles are stored in the simulation space, and WorldPositionOf converts them when asked. Emit
 * never grows the buffer, so its capacity is a hard limit.
 */
#include "engine/anim/ParticleEmitter.h"

#include <fmt/format.h>

#include <cmath>
#include <string>

#include "engine/anim/ParticleEmitterList.h"
#include "engine/core/Engine.h"
#include "engine/core/Errors.h"
#include "engine/data/EnumInfo.h"
#include "engine/data/TypeInfo.h"

namespace engine {

namespace {

constexpr float kPi = 3.14159265f;

bool Finite(const glm::vec4& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w);
}

}  // namespace

const EnumInfo& ReflectEnum(ParticleEmitter::SimulationSpace*) {
  static const EnumInfo info{"ParticleEmitter.SimulationSpace", {{"World", 0}, {"Local", 1}}};
  return info;
}

const TypeInfo& ParticleEmitter::StaticType() {
  static const TypeInfo type = TypeInfo::Builder<ParticleEmitter>("ParticleEmitter")
                                   .Field("rate", &ParticleEmitter::rate_)
                                   .Field("lifetime", &ParticleEmitter::lifetime_)
                                   .Field("speed", &ParticleEmitter::speed_)
                                   .Field("coneAngle", &ParticleEmitter::coneAngle_)
                                   .Field("startSize", &ParticleEmitter::startSize_)
                                   .Field("endSize", &ParticleEmitter::endSize_)
                                   .Field("startColor", &ParticleEmitter::startColor_)
                                   .Field("endColor", &ParticleEmitter::endColor_)
                                   .Field("maxParticles", &ParticleEmitter::maxParticles_)
                                   .Field("space", &ParticleEmitter::space_)
                                   .Field("playOnStart", &ParticleEmitter::playOnStart_)
                                   .Field("randomSeed", &ParticleEmitter::randomSeed_)
                                   .Build();
  return type;
}

ParticleEmitter::ParticleEmitter() = default;
ParticleEmitter::~ParticleEmitter() = default;

void ParticleEmitter::OnCreate() {
  // Designer data writes the fields directly: check them as the setters would. A bad value goes back to its
  // default, so the effect still plays, and every problem is reported together.
  std::string problems;
  // Feeds a field's own value through its setter. The setters test before they write, so a
  // rejected value is still in the field until the fallback replaces it.
  auto check = [&](auto setter, auto& field, const auto& fallback) {
    try {
      (this->*setter)(field);
    } catch (const InvalidOperationError& error) {
      if (!problems.empty()) problems += "; ";
      problems += error.what();
      field = fallback;
    }
  };
  check(&ParticleEmitter::SetRate, rate_, kDefaultRate);
  check(&ParticleEmitter::SetLifetime, lifetime_, kDefaultLifetime);
  check(&ParticleEmitter::SetSpeed, speed_, kDefaultSpeed);
  check(&ParticleEmitter::SetConeAngle, coneAngle_, kDefaultConeAngle);
  check(&ParticleEmitter::SetStartSize, startSize_, kDefaultSize);
  check(&ParticleEmitter::SetEndSize, endSize_, kDefaultSize);
  check(&ParticleEmitter::SetStartColor, startColor_, glm::vec4(1.0f));
  check(&ParticleEmitter::SetEndColor, endColor_, glm::vec4(1.0f));
  if (maxParticles_ < 1 || maxParticles_ > kMaxCapacity) {
    // Only a count already known to be out of range gets here, so this call serves to produce the
    // error text.
    try {
      SetMaxParticles(maxParticles_);
    } catch (const InvalidOperationError& error) {
      if (!problems.empty()) problems += "; ";
      problems += error.what();
      maxParticles_ = kDefaultMaxParticles;
    }
  }
  // Must come after the count is corrected, because Emit refuses to go beyond this capacity.
  particles_.reserve(static_cast<std::size_t>(maxParticles_));
  random_.InitState(randomSeed_);
  // Thrown last, when every field is valid, the buffer reserved and the generator seeded.
  if (!problems.empty()) throw InvalidOperationError(problems);
}

void ParticleEmitter::OnEnable() {
  GetEngine().GetSystem<ParticleEmitterList>().Add(*this);
  if (playOnStart_ && !startedOnce_) Play();
  // Set even when playOnStart_ is false, so switching the emitter off and on later never starts it
  // by itself.
  startedOnce_ = true;
}

// A hidden emitter's particles would come back stale where it was; it keeps playing when switched on again.
void ParticleEmitter::OnDisable() {
  GetEngine().GetSystem<ParticleEmitterList>().Remove(*this);
  Clear();
}

void ParticleEmitter::OnFrame() { Advance(static_cast<float>(GetEngine().DeltaTime())); }

void ParticleEmitter::Play() {
  if (playing_) return;
  playing_ = true;
  // One whole particle is owed from the start, so the next Advance bears it at the very beginning
  // of its step, provided the rate is above 0.
  pending_ = 1.0f;
}

void ParticleEmitter::Stop() { playing_ = false; }

void ParticleEmitter::Clear() { particles_.clear(); }

void ParticleEmitter::Advance(float seconds) {
  // The negated test also turns away NaN.
  if (!(seconds > 0.0f)) return;
  for (std::size_t i = 0; i < particles_.size();) {
    Particle& particle = particles_[i];
    particle.age += seconds;
    if (particle.age >= lifetime_) {
      // The last particle fills the gap, which avoids shifting the rest but changes their order.
      // The index stays put so that the moved particle is aged in this step too.
      particle = particles_.back();
      particles_.pop_back();
      continue;
    }
    particle.position += particle.velocity * seconds;
    ++i;
  }
  // Besides skipping needless work, the rate test protects the division by rate_ below.
  if (!playing_ || !(rate_ > 0.0f)) return;
  const float before = pending_;
  // With rate 10, a step of 0.25 s and nothing owed, pending_ becomes 2.5: two births, at 0.1 s
  // and 0.2 s, and 0.5 carried over. The newborn enter with ages 0.15 and 0.05.
  pending_ += rate_ * seconds;
  const float births = std::floor(pending_);
  pending_ -= births;
  // The k-th birth of this step happens when the owed count reaches before's next whole number k + 1.
  for (float k = 0.0f; k < births; k += 1.0f) {
    const float bornAt = (k + 1.0f - before) / rate_;
    Emit(seconds - bornAt);
  }
}

void ParticleEmitter::Emit(float age) {
  // Rounding in the birth time can push the age slightly below 0.
  if (age < 0.0f) age = 0.0f;
  // The buffer's capacity bounds it too, so stepping an emitter that was never created cannot allocate.
  if (age >= lifetime_ || particles_.size() >= static_cast<std::size_t>(maxParticles_) ||
      particles_.size() == particles_.capacity()) {
    return;
  }
  // Uniform over the cone's cap: cos(theta) uniform in [cos(cone), 1].
  const float cosCone = std::cos(coneAngle_ * kPi / 180.0f);
  // Drawing the cosine rather than the angle keeps particles from crowding around the axis. For a
  // cone of 60 degrees cosCone is 0.5, so a draw of 0.5 gives 0.75. The order of this draw and the
  // one for phi decides what a given seed produces.
  const float cosTheta = 1.0f - random_.Value() * (1.0f - cosCone);
  // Rounding could make the difference slightly negative, and its square root would be NaN.
  const float sinTheta = std::sqrt(std::max(0.0f, 1.0f - cosTheta * cosTheta));
  const float phi = random_.Value() * 2.0f * kPi;
  glm::vec3 direction(sinTheta * std::cos(phi), sinTheta * std::sin(phi), cosTheta);
  glm::vec3 origin(0.0f);
  // World particles take the emitter's pose as it is now, so all births of one step share an
  // origin. Local ones keep the emitter's axes and get the pose in WorldPositionOf.
  if (space_ == SimulationSpace::World) {
    const Transform& transform = GetTransform();
    direction = transform.Rotation() * direction;
    origin = transform.Position();
  }
  const glm::vec3 velocity = direction * speed_;
  // The particle is placed where it would be had it flown since its birth: at speed 4 and age 0.15
  // it starts 0.6 units out.
  particles_.push_back({origin + velocity * age, velocity, age});
}

// Divides by the current lifetime, so SetLifetime also shifts the size and colour of particles
// already alive. From 0.4 to 0.2, a quarter of the way through life gives 0.35.
float ParticleEmitter::SizeOf(const Particle& particle) const {
  const float t = particle.age / lifetime_;
  return startSize_ + (endSize_ - startSize_) * t;
}

glm::vec4 ParticleEmitter::ColorOf(const Particle& particle) const {
  return glm::mix(startColor_, endColor_, particle.age / lifetime_);
}

glm::vec3 ParticleEmitter::WorldPositionOf(const Particle& particle) const {
  if (space_ == SimulationSpace::World) return particle.position;
  const Transform& transform = GetTransform();
  return transform.Position() + transform.Rotation() * particle.position;
}

void ParticleEmitter::SetRate(float perSecond) {
  // The negated comparison catches NaN and isfinite catches infinity; the other setters for
  // unbounded numbers test the same way.
  if (!(perSecond >= 0.0f) || !std::isfinite(perSecond)) {
    throw InvalidOperationError(fmt::format(
        "ParticleEmitter::SetRate(): {}: {} is not a rate >= 0 particles per second", OwnerDescription(), perSecond));
  }
  rate_ = perSecond;
}

void ParticleEmitter::SetLifetime(float seconds) {
  // Zero is refused because SizeOf and ColorOf divide by the lifetime.
  if (!(seconds > 0.0f) || !std::isfinite(seconds)) {
    throw InvalidOperationError(
        fmt::format("ParticleEmitter::SetLifetime(): {}: {} is not a time > 0 s", OwnerDescription(), seconds));
  }
  lifetime_ = seconds;
}

void ParticleEmitter::SetSpeed(float unitsPerSecond) {
  if (!(unitsPerSecond >= 0.0f) || !std::isfinite(unitsPerSecond)) {
    throw InvalidOperationError(
        fmt::format("ParticleEmitter::SetSpeed(): {}: {} is not a speed >= 0", OwnerDescription(), unitsPerSecond));
  }
  speed_ = unitsPerSecond;
}

void ParticleEmitter::SetConeAngle(float degrees) {
  // The upper bound already excludes infinity, so no separate finite test is needed.
  if (!(degrees >= 0.0f && degrees <= 180.0f)) {
    throw InvalidOperationError(fmt::format(
        "ParticleEmitter::SetConeAngle(): {}: {} is not an angle in [0, 180] degrees", OwnerDescription(), degrees));
  }
  coneAngle_ = degrees;
}

void ParticleEmitter::SetStartSize(float size) {
  if (!(size >= 0.0f) || !std::isfinite(size)) {
    throw InvalidOperationError(
        fmt::format("ParticleEmitter::SetStartSize(): {}: {} is not a size >= 0", OwnerDescription(), size));
  }
  startSize_ = size;
}

void ParticleEmitter::SetEndSize(float size) {
  if (!(size >= 0.0f) || !std::isfinite(size)) {
    throw InvalidOperationError(
        fmt::format("ParticleEmitter::SetEndSize(): {}: {} is not a size >= 0", OwnerDescription(), size));
  }
  endSize_ = size;
}

void ParticleEmitter::SetStartColor(const glm::vec4& color) {
  if (!Finite(color)) {
    throw InvalidOperationError(
        fmt::format("ParticleEmitter::SetStartColor(): {}: not a finite colour", OwnerDescription()));
  }
  startColor_ = color;
}

void ParticleEmitter::SetEndColor(const glm::vec4& color) {
  if (!Finite(color)) {
    throw InvalidOperationError(
        fmt::format("ParticleEmitter::SetEndColor(): {}: not a finite colour", OwnerDescription()));
  }
  endColor_ = color;
}

void ParticleEmitter::SetMaxParticles(int count) {
  if (count < 1 || count > kMaxCapacity) {
    throw InvalidOperationError(fmt::format("ParticleEmitter::SetMaxParticles(): {}: {} is not a count in 1..{}",
                                            OwnerDescription(), count, kMaxCapacity));
  }
  maxParticles_ = count;
  // A new vector is needed because reserve never shrinks an existing one, and Emit treats the
  // capacity as a limit.
  std::vector<Particle> buffer;
  buffer.reserve(static_cast<std::size_t>(count));
  particles_ = std::move(buffer);
}

void ParticleEmitter::SetSpace(SimulationSpace space) {
  if (space == space_) return;
  space_ = space;
  // Stored positions and velocities belong to the old space and would be misread in the new one.
  Clear();
}

void ParticleEmitter::SetRandomSeed(std::int32_t seed) {
  randomSeed_ = seed;
  // Restarts the random sequence; particles already alive keep their paths.
  random_.InitState(seed);
}

}  // namespace engine
