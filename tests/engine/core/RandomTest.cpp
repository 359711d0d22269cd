/*
 * Pins the random generator down to exact numbers, so a change in seeding, in the core step or in
 * a conversion shows up as a failed comparison. A table of golden sequences covers seeding and
 * draw order, while states built by StateYielding force a chosen raw number into each conversion.
 * Other tests run two generators from the same seed side by side and compare their states, which
 * shows how many raw numbers a call used up. The static Random functions share one generator, so
 * their golden test seeds it first.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <vector>

#include "engine/core/Random.h"

namespace engine {
namespace {

using State = RandomGenerator::State;

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// A state whose next raw draw is `raw`: with s0 == 0 the core returns s3 ^ (s3 >> 19), which this inverts.
State StateYielding(std::uint32_t raw) { return {0, 1, 1, raw ^ (raw >> 19)}; }

// The fields after state are drawn in declaration order from one generator, so an extra or missing
// draw in one step shifts the values after it.
struct Golden {
  std::int32_t seed;
  State state;
  std::array<std::uint32_t, 4> next;
  float value;
  std::array<int, 10> range;
  glm::vec2 circle;
};

// Draw order per case: InitState(seed), four NextUInt, one Value, ten Range(0, 10), one InsideUnitCircle.
// Seed 0 by hand: word 0 is Mix32(0x9E3779B9) = 0x92CA2F0E, and so on; the first draw has
// t = s0 ^ (s0 << 11) = 0x92CA2F0E ^ 0x51787000 = 0xC3B25F0E, and with s3 = 0x4C081DBF,
// s3 ^ (s3 >> 19) ^ t ^ (t >> 8) = 0x8F79F96F = 2407135599.
const Golden kGolden[] = {
    {0,
     {0x92CA2F0Eu, 0x3CD6E3F3u, 0x1B147DCCu, 0x4C081DBFu},
     {2407135599u, 70998536u, 3162094942u, 2962270859u},
     0.7700033187866211f,
     {1, 3, 4, 5, 1, 9, 6, 8, 2, 7},
     {0.023906826972961426f, -0.8773422241210938f}},
    {1073741823,
     {0x51D00A5Fu, 0xF8BE0EB5u, 0x9AA68F75u, 0x226D6DEDu},
     {4080933133u, 4227689081u, 1435406164u, 482705933u},
     0.3752109408378601f,
     {0, 1, 1, 5, 9, 0, 9, 3, 3, 1},
     {-0.08605706691741943f, 0.9656970500946045f}},
    {-1,
     {0x36DEB503u, 0xFC2FB9B6u, 0x2994C1B5u, 0x6A06E134u},
     {2847094746u, 684771667u, 2814786709u, 4204029464u},
     0.32481279969215393f,
     {3, 9, 6, 1, 6, 1, 0, 2, 2, 7},
     {0.8819599151611328f, 0.10478270053863525f}},
    {kMin,
     {0xBD12A56Au, 0x122C23BDu, 0x0C46D892u, 0xBDB23649u},
     {2510548320u, 3873506722u, 3696874404u, 4034246168u},
     0.43400901556015015f,
     {5, 5, 8, 1, 1, 7, 7, 5, 0, 3},
     {0.456642746925354f, 0.6799190044403076f}},
};

class RandomGoldenTest : public testing::TestWithParam<Golden> {};

TEST_P(RandomGoldenTest, SequenceMatchesPinnedValues) {
  const Golden& golden = GetParam();
  RandomGenerator generator;
  generator.InitState(golden.seed);
  // Checked before the first draw, so a mismatch here points at seeding and not at the core step.
  EXPECT_EQ(generator.GetState(), golden.state);
  for (std::uint32_t expected : golden.next) EXPECT_EQ(generator.NextUInt(), expected);
  // Floats are compared exactly on purpose: arithmetic that rounds differently in the last bit
  // breaks repeatable sequences just as a wrong draw does.
  EXPECT_EQ(generator.Value(), golden.value);
  for (int expected : golden.range) EXPECT_EQ(generator.Range(0, 10), expected);
  const glm::vec2 circle = generator.InsideUnitCircle();
  EXPECT_EQ(circle.x, golden.circle.x);
  EXPECT_EQ(circle.y, golden.circle.y);
}

TEST_P(RandomGoldenTest, SharedFacadeFollowsTheSameSequence) {
  const Golden& golden = GetParam();
  Random::InitState(golden.seed);
  EXPECT_EQ(Random::GetState(), golden.state);
  // The raw draws go through Shared() and the rest through the static functions, so the match also
  // shows that both advance the same state.
  for (std::uint32_t expected : golden.next) EXPECT_EQ(Random::Shared().NextUInt(), expected);
  EXPECT_EQ(Random::Value(), golden.value);
  for (int expected : golden.range) EXPECT_EQ(Random::Range(0, 10), expected);
  const glm::vec2 circle = Random::InsideUnitCircle();
  EXPECT_EQ(circle.x, golden.circle.x);
  EXPECT_EQ(circle.y, golden.circle.y);
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomGoldenTest, testing::ValuesIn(kGolden));

TEST(RandomTest, DefaultConstructionEqualsSeedZero) {
  RandomGenerator seeded;
  seeded.InitState(0);
  EXPECT_EQ(RandomGenerator().GetState(), seeded.GetState());
  EXPECT_EQ(RandomGenerator(0).GetState(), seeded.GetState());
}

TEST(RandomTest, SeedingNeverGivesAllZeroAndSeedsDiffer) {
  std::vector<std::int32_t> seeds = {0, 1, -1, kMin, kMax, kMin + 1, kMax - 1};
  for (std::int32_t seed = -2000; seed <= 2000; ++seed) seeds.push_back(seed);
  // Seeds whose first mixer input is zero: seed + golden == 0 (mod 2^32).
  seeds.push_back(static_cast<std::int32_t>(0u - 0x9E3779B9u));
  for (std::int32_t seed : seeds) {
    const State state = RandomGenerator(seed).GetState();
    EXPECT_NE(state, (State{0, 0, 0, 0})) << seed;
    // kMax is compared with its lower neighbour, because kMax + 1 would overflow a signed int.
    EXPECT_NE(state, RandomGenerator(seed + (seed == kMax ? -1 : 1)).GetState()) << seed;
  }
}

// An all-zero state would make the xorshift core return 0 for ever. The refusal must come before
// anything is written, so the generator keeps its old state.
TEST(RandomTest, SetStateRefusesAllZero) {
  RandomGenerator generator(5);
  const State before = generator.GetState();
  EXPECT_THROW(generator.SetState({0, 0, 0, 0}), std::invalid_argument);
  EXPECT_EQ(generator.GetState(), before);
  EXPECT_THROW(Random::SetState({0, 0, 0, 0}), std::invalid_argument);
}

TEST(RandomTest, RestoredStateRepeatsTheContinuation) {
  for (std::int32_t seed : {0, 42, -7, kMin}) {
    RandomGenerator generator(seed);
    for (int i = 0; i < 7; ++i) generator.Range(0, 100);
    generator.Value();
    const State saved = generator.GetState();
    auto draw = [](RandomGenerator& g) {
      std::vector<float> out;
      for (int i = 0; i < 20; ++i) {
        out.push_back(static_cast<float>(g.Range(-50, 50)));
        out.push_back(g.Value());
        out.push_back(g.Range(-2.0f, 3.0f));
        out.push_back(g.InsideUnitSphere().z);
      }
      return out;
    };
    const std::vector<float> first = draw(generator);
    generator.SetState(saved);
    EXPECT_EQ(draw(generator), first) << seed;
    // Starting from another seed shows that the saved state is all a generator needs to continue;
    // nothing of its own seeding may leak into the results.
    RandomGenerator other(seed + 1);
    other.SetState(saved);
    EXPECT_EQ(draw(other), first) << seed;
  }
}

// The integer columns equal min + ((raw * span) >> 32), and value is the low 23 bits divided by
// 8388607. For raw 0x1999999A, times 10 is 0x100000004, whose high word is 1; for 0x19999999 the
// product 0xFFFFFFFA still gives 0.
struct RawCase {
  std::uint32_t raw;
  float value;
  int range0To10;
  int rangeMinus10To10;
  int rangeFull;
};

// Extremes of each conversion, reached by forcing the raw draw. The full int span is 2^32 - 1, so raw r > 0
// lands at min + r - 1.
const RawCase kRawCases[] = {
    {0x00000000u, 0.0f, 0, -10, kMin},
    {0xFFFFFFFFu, 1.0f, 9, 9, kMax - 1},
    {0x80000000u, 0.0f, 5, 0, -1},
    {0x007FFFFFu, 1.0f, 0, -10, kMin + 0x7FFFFE},
    {0x00400000u, 4194304.0f / 8388607.0f, 0, -10, kMin + 0x3FFFFF},
    {0x19999999u, 0x199999 / 8388607.0f, 0, -9, kMin + 0x19999999 - 1},
    {0x1999999Au, 0x19999A / 8388607.0f, 1, -8, kMin + 0x19999999},
};

TEST(RandomTest, ConversionsOfForcedRawDraws) {
  for (const RawCase& c : kRawCases) {
    RandomGenerator generator;
    generator.SetState(StateYielding(c.raw));
    // Each check draws from a copy, so the forced state is still in place for the next one.
    EXPECT_EQ(RandomGenerator(generator).NextUInt(), c.raw);
    EXPECT_EQ(RandomGenerator(generator).Value(), c.value) << std::hex << c.raw;
    EXPECT_EQ(RandomGenerator(generator).Range(0, 10), c.range0To10) << std::hex << c.raw;
    EXPECT_EQ(RandomGenerator(generator).Range(-10, 10), c.rangeMinus10To10) << std::hex << c.raw;
    EXPECT_EQ(RandomGenerator(generator).Range(kMin, kMax), c.rangeFull) << std::hex << c.raw;
  }
}

TEST(RandomTest, FloatRangeReachesBothEnds) {
  const float bounds[][2] = {{-3.5f, 7.25f}, {10.0f, -10.0f}, {0.1f, 0.3f}, {2.0f, 2.0f}};
  for (const auto& b : bounds) {
    RandomGenerator generator;
    generator.SetState(StateYielding(0));
    EXPECT_EQ(generator.Range(b[0], b[1]), b[0]);
    // The low 23 bits are all set, so the unit value is exactly 1 and the result must be the
    // second bound without a rounding error. Reversed and equal bounds follow the same rule.
    generator.SetState(StateYielding(0x7FFFFF));
    EXPECT_EQ(generator.Range(b[0], b[1]), b[1]);
  }
}

TEST(RandomTest, IntRangeStaysInBounds) {
  const int bounds[][2] = {{0, 10},   {-5, 5},   {0, 1},           {-3, -1},         {kMin, kMax},
                           {kMin, 0}, {0, kMax}, {kMin, kMin + 1}, {kMax - 1, kMax}, {-1000000, 1000000}};
  for (const auto& b : bounds) {
    RandomGenerator generator(b[0] ^ b[1]);
    int lowest = kMax, highest = kMin;
    for (int i = 0; i < 20000; ++i) {
      const int r = generator.Range(b[0], b[1]);
      ASSERT_GE(r, b[0]);
      ASSERT_LT(r, b[1]);
      lowest = std::min(lowest, r);
      highest = std::max(highest, r);
    }
    // The span is taken in 64 bits since kMax - kMin does not fit an int. Only spans up to 10 are
    // sure enough to hit both ends in 20000 draws; the upper bound itself is excluded.
    if (static_cast<std::int64_t>(b[1]) - b[0] <= 10) {
      EXPECT_EQ(lowest, b[0]);
      EXPECT_EQ(highest, b[1] - 1);
    }
  }
}

// Each value is expected 10000 times with a standard deviation of about 95, so the 5% margin is
// over five deviations wide. The fixed seed makes the outcome repeatable.
TEST(RandomTest, IntRangeCoversSmallSpansEvenly) {
  RandomGenerator generator(2024);
  std::array<int, 10> counts{};
  for (int i = 0; i < 100000; ++i) ++counts[generator.Range(0, 10)];
  for (int count : counts) {
    EXPECT_GT(count, 9500);
    EXPECT_LT(count, 10500);
  }
}

// An empty or reversed range is no error. It still uses up one raw number, so the sequence after
// the call does not depend on the bounds.
TEST(RandomTest, EmptyIntRangeReturnsMinAndDrawsOnce) {
  const int bounds[][2] = {{5, 5}, {5, 4}, {kMax, kMin}, {0, -1}, {kMin, kMin}};
  for (const auto& b : bounds) {
    RandomGenerator generator(99);
    RandomGenerator reference(99);
    EXPECT_EQ(generator.Range(b[0], b[1]), b[0]);
    reference.NextUInt();
    EXPECT_EQ(generator.GetState(), reference.GetState());
  }
}

TEST(RandomTest, EveryRangeCallDrawsExactlyOnce) {
  RandomGenerator generator(3);
  RandomGenerator reference(3);
  // The first pass includes the empty Range(0, 0). Three calls per pass must match three raw
  // draws, 3000 in total.
  for (int i = 0; i < 1000; ++i) {
    generator.Range(0, i);
    generator.Range(-1.0f, static_cast<float>(i));
    generator.Value();
    for (int k = 0; k < 3; ++k) reference.NextUInt();
  }
  EXPECT_EQ(generator.GetState(), reference.GetState());
}

TEST(RandomTest, ValueStaysInUnitInterval) {
  RandomGenerator generator(17);
  bool low = false, high = false;
  for (int i = 0; i < 100000; ++i) {
    const float v = generator.Value();
    ASSERT_GE(v, 0.0f);
    // The upper end is inclusive: 23 set bits give exactly 1.0.
    ASSERT_LE(v, 1.0f);
    low = low || v < 0.01f;
    high = high || v > 0.99f;
  }
  EXPECT_TRUE(low && high);
}

TEST(RandomTest, BallPointsStayInsideAndFollowTheDrawOrder) {
  for (std::int32_t seed : {0, 1, -1, 77, kMin, kMax}) {
    RandomGenerator generator(seed);
    RandomGenerator reference(seed);
    for (int i = 0; i < 2000; ++i) {
      const glm::vec2 c = generator.InsideUnitCircle();
      // Squares of floats are exact in double, so a point slightly outside cannot pass by being
      // rounded down to 1.
      ASSERT_LE(double(c.x) * c.x + double(c.y) * c.y, 1.0);
      glm::vec2 expected;
      // The reference repeats the rejection loop: x is drawn before y, and a pair outside the
      // circle is dropped whole and drawn again. The number of draws therefore varies, and
      // swapping the axes would change the points.
      do {
        expected.x = 2.0f * reference.Value() - 1.0f;
        expected.y = 2.0f * reference.Value() - 1.0f;
      } while (double(expected.x) * expected.x + double(expected.y) * expected.y > 1.0);
      ASSERT_EQ(c, expected);

      const glm::vec3 s = generator.InsideUnitSphere();
      ASSERT_LE(double(s.x) * s.x + double(s.y) * s.y + double(s.z) * s.z, 1.0);
      glm::vec3 expectedSphere;
      do {
        expectedSphere.x = 2.0f * reference.Value() - 1.0f;
        expectedSphere.y = 2.0f * reference.Value() - 1.0f;
        expectedSphere.z = 2.0f * reference.Value() - 1.0f;
      } while (double(expectedSphere.x) * expectedSphere.x + double(expectedSphere.y) * expectedSphere.y +
                   double(expectedSphere.z) * expectedSphere.z >
               1.0);
      ASSERT_EQ(s, expectedSphere);
    }
    EXPECT_EQ(generator.GetState(), reference.GetState());
  }
}

}  // namespace
}  // namespace engine
