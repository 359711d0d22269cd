#include "engine/core/Random.h"

#include <stdexcept>

namespace engine {

namespace {

constexpr std::uint32_t kGolden = 0x9E3779B9u;

// Bijective 32-bit finaliser: only 0 maps to 0.
constexpr std::uint32_t Mix32(std::uint32_t z) {
  z = (z ^ (z >> 16)) * 0x85EBCA6Bu;
  z = (z ^ (z >> 13)) * 0xC2B2AE35u;
  return z ^ (z >> 16);
}

// Draws happen in separate statements so the order of draws never depends on argument evaluation order.
float Coordinate(RandomGenerator& generator) { return 2.0f * generator.Value() - 1.0f; }

}  // namespace

RandomGenerator::RandomGenerator() { InitState(0); }

RandomGenerator::RandomGenerator(std::int32_t seed) { InitState(seed); }

void RandomGenerator::InitState(std::int32_t seed) {
  // Word i is Mix32(seed + (i + 1) * golden) (mod 2^32). The four inputs are distinct, and Mix32 is a bijection
  // with Mix32(0) == 0, so at most one word can be zero.
  std::uint32_t x = static_cast<std::uint32_t>(seed);
  std::uint32_t words[4];
  for (std::uint32_t& word : words) {
    x += kGolden;
    word = Mix32(x);
  }
  state_ = {words[0], words[1], words[2], words[3]};
}

void RandomGenerator::SetState(const State& state) {
  if (state == State{0, 0, 0, 0}) {
    throw std::invalid_argument("RandomGenerator::SetState: the all-zero state is not allowed");
  }
  state_ = state;
}

std::uint32_t RandomGenerator::NextUInt() {
  std::uint32_t t = state_.s0 ^ (state_.s0 << 11);
  state_.s0 = state_.s1;
  state_.s1 = state_.s2;
  state_.s2 = state_.s3;
  state_.s3 = state_.s3 ^ (state_.s3 >> 19) ^ t ^ (t >> 8);
  return state_.s3;
}

float RandomGenerator::Value() {
  // Both operands are exact floats and IEEE division rounds correctly, so the quotient is the same everywhere.
  return static_cast<float>(NextUInt() & 0x7FFFFFu) / 8388607.0f;
}

int RandomGenerator::Range(int minInclusive, int maxExclusive) {
  const std::uint64_t next = NextUInt();
  if (maxExclusive <= minInclusive) return minInclusive;
  const auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - minInclusive);
  const auto offset = static_cast<std::int64_t>((next * span) >> 32);
  return static_cast<int>(minInclusive + offset);
}

float RandomGenerator::Range(float minInclusive, float maxInclusive) {
  const float span = maxInclusive - minInclusive;
  const double unit = Value();
  return static_cast<float>(static_cast<double>(minInclusive) + static_cast<double>(span) * unit);
}

glm::vec2 RandomGenerator::InsideUnitCircle() {
  for (;;) {
    const float x = Coordinate(*this);
    const float y = Coordinate(*this);
    const double dx = x, dy = y;
    if (dx * dx + dy * dy <= 1.0) return {x, y};
  }
}

glm::vec3 RandomGenerator::InsideUnitSphere() {
  for (;;) {
    const float x = Coordinate(*this);
    const float y = Coordinate(*this);
    const float z = Coordinate(*this);
    const double dx = x, dy = y, dz = z;
    if (dx * dx + dy * dy + dz * dz <= 1.0) return {x, y, z};
  }
}

RandomGenerator& Random::Shared() {
  static RandomGenerator shared;
  return shared;
}

}  // namespace engine
