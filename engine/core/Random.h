#pragma once

#include <cstdint>
#include <glm/glm.hpp>

namespace engine {

// Deterministic random numbers: the same seed gives the same sequence on every platform and compiler.
// Every conversion below is integer arithmetic or IEEE arithmetic whose result cannot depend on rounding mode
// choices the compiler is free to make (no library functions, no fused multiply-add effects):
// - NextUInt: Marsaglia xorshift128 on four 32-bit words.
// - Value: (NextUInt() & 0x7FFFFF) / 8388607.0f, a float in [0, 1] that includes both ends.
// - Range(int min, int max): min + ((uint64(NextUInt()) * uint64(max - min)) >> 32), span taken in 64 bits,
//   so it is exact for any pair of int32 bounds; always one draw; returns min when max <= min.
// - Range(float min, float max): float(double(min) + double(max - min) * double(Value())); the product is exact
//   in double, so fusing it with the sum cannot change the result; one draw.
// - InsideUnitCircle / InsideUnitSphere: draw x, then y (then z) as 2 * Value() - 1, and repeat until the squared
//   length (summed in double, where the squares are exact) is <= 1.
// Build with IEEE-conforming float options (no fast-math) or the sequences stop being portable.
class RandomGenerator {
 public:
  struct State {
    std::uint32_t s0, s1, s2, s3;
    bool operator==(const State&) const = default;
  };

  // Seeded with 0.
  RandomGenerator();
  explicit RandomGenerator(std::int32_t seed);

  // Fills the words with four successive outputs of a splitmix-style 32-bit mixer; never all zero.
  void InitState(std::int32_t seed);
  State GetState() const { return state_; }
  // Throws std::invalid_argument for the all-zero state, which the core could never leave.
  void SetState(const State& state);

  std::uint32_t NextUInt();
  float Value();
  int Range(int minInclusive, int maxExclusive);
  float Range(float minInclusive, float maxInclusive);
  glm::vec2 InsideUnitCircle();
  glm::vec3 InsideUnitSphere();

 private:
  State state_{};
};

// The game's one shared generator. Before any InitState it holds the state InitState(0) gives.
class Random {
 public:
  static RandomGenerator& Shared();

  static void InitState(std::int32_t seed) { Shared().InitState(seed); }
  static RandomGenerator::State GetState() { return Shared().GetState(); }
  static void SetState(const RandomGenerator::State& state) { Shared().SetState(state); }
  static float Value() { return Shared().Value(); }
  static int Range(int minInclusive, int maxExclusive) { return Shared().Range(minInclusive, maxExclusive); }
  static float Range(float minInclusive, float maxInclusive) { return Shared().Range(minInclusive, maxInclusive); }
  static glm::vec2 InsideUnitCircle() { return Shared().InsideUnitCircle(); }
  static glm::vec3 InsideUnitSphere() { return Shared().InsideUnitSphere(); }
};

}  // namespace engine
