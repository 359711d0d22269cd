/*
 * Checks how a level settings chooses the template for each segment position: a pinned position
 * takes its pinned template, and the others draw from a pool that loses an entry with each draw.
 * The draws come from the shared random generator, which the tests seed before the call. A second
 * generator with the same seed then tells which templates must come out and what state the shared
 * one must be left in, also after a failure.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Errors.h"
#include "engine/core/Random.h"
#include "game/level/LevelSettings.h"

namespace game {
namespace {

using engine::Random;
using engine::RandomGenerator;

// Templates named "T0", "T1", … to stand for segment templates.
class Segments {
 public:
  explicit Segments(int count) {
    for (int i = 0; i < count; ++i) {
      made_.push_back(std::make_unique<engine::Template>());
      made_.back()->SetName(fmt::format("T{}", i));
    }
  }
  // Not range checked: the index must be below the count given to the constructor. The template
  // stays owned here.
  engine::Ref<engine::Template> operator[](int i) const { return made_[i].get(); }

 private:
  std::vector<std::unique_ptr<engine::Template>> made_;
};

// A null entry becomes "none", so it shows up as a mismatch instead of being dereferenced.
std::vector<std::string> Names(const std::vector<engine::Ref<engine::Template>>& chosen) {
  std::vector<std::string> names;
  for (const auto& t : chosen) names.push_back(t ? t->Name() : "none");
  return names;
}

struct ChoiceCase {
  const char* label;
  int segmentsNumber;
  std::vector<int> pool;                    // indices into the segments, in stored order
  std::vector<std::pair<int, int>> pinned;  // position, segment
};

class ChooseSegmentsTemplatesTest : public testing::TestWithParam<ChoiceCase> {
 protected:
  ChooseSegmentsTemplatesTest() : segments(8) {
    for (int i : GetParam().pool) level.segmentsTemplates.push_back(segments[i]);
    for (auto [index, segment] : GetParam().pinned)
      level.specificSegmentsTemplates.push_back({index, segments[segment]});
    level.segmentsNumber = GetParam().segmentsNumber;
  }
  // Declared before `level`, so it is destroyed after the settings that refer to its templates.
  Segments segments;
  LevelSettings level;
};

// A reference generator with the same seed, drawn over a range one smaller each time for the positions without a
// pinned template, in ascending order, predicts both the choice and the generator's state afterwards.
TEST_P(ChooseSegmentsTemplatesTest, DrawsOncePerUnpinnedPositionInAscendingOrderFromAShrinkingPool) {
  const ChoiceCase& c = GetParam();
  // The first three are the level seeds for levels 0, 1 and 7, as 1073741823 is added to the
  // level; -5 covers a negative seed.
  for (std::int32_t seed : {1073741823, 1073741824, 1073741830, -5}) {
    Random::InitState(seed);
    RandomGenerator reference(seed);
    std::vector<std::string> pool;
    for (int i : c.pool) pool.push_back(fmt::format("T{}", i));
    std::vector<std::string> expected;
    for (int position = 0; position < c.segmentsNumber; ++position) {
      auto pin = std::find_if(c.pinned.begin(), c.pinned.end(), [&](auto& p) { return p.first == position; });
      if (pin != c.pinned.end()) {
        expected.push_back(fmt::format("T{}", pin->second));
        continue;
      }
      // The upper bound is exclusive, so three templates give 0 to 2. In PoolOfExactlyTheUnpinned
      // the ranges are 3, 2 and 1 for positions 0, 1 and 3, and position 2 takes T6 without a
      // draw.
      const int k = reference.Range(0, static_cast<int>(pool.size()));
      expected.push_back(pool[k]);
      // Erasing keeps the others in order. Filling the gap with the last entry would change what
      // later draws pick.
      pool.erase(pool.begin() + k);
    }

    EXPECT_EQ(Names(level.ChooseSegmentsTemplates()), expected) << "seed " << seed;
    EXPECT_EQ(Random::GetState(), reference.GetState()) << "seed " << seed;
  }
}

// AllPinnedEmptyPool gives T3, T3, T5: a template may be pinned at two positions, and nothing is
// drawn. Pins at -1, 2 and 9 lie outside a level of two segments and are ignored. Pool entries are
// used up one by one and not by template, so {4, 4} gives T4 twice.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChooseSegmentsTemplatesTest,
    testing::Values(ChoiceCase{"NoSegments", 0, {0, 1, 2}, {}}, ChoiceCase{"NoSegmentsNoPool", 0, {}, {}},
                    ChoiceCase{"AllPinnedEmptyPool", 3, {}, {{2, 5}, {0, 3}, {1, 3}}},
                    ChoiceCase{"PoolOfExactlyTheUnpinned", 4, {0, 1, 2}, {{2, 6}}},
                    ChoiceCase{"PoolLargerThanNeeded", 3, {0, 1, 2, 3, 4, 5, 6, 7}, {}},
                    ChoiceCase{"PinnedOutsideTheLevelUnused", 2, {1, 2}, {{-1, 6}, {2, 7}, {9, 5}}},
                    ChoiceCase{"TemplateListedTwice", 2, {4, 4}, {}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(LevelSettingsTest, APoolOfExactlyTheUnpinnedPositionsUsesEveryTemplateOnceInAnOrderThatDependsOnTheSeed) {
  Segments segments(4);
  LevelSettings level;
  level.segmentsNumber = 4;
  for (int i = 0; i < 4; ++i) level.segmentsTemplates.push_back(segments[i]);
  std::set<std::vector<std::string>> orders;
  for (std::int32_t seed = 0; seed < 40; ++seed) {
    Random::InitState(seed);
    std::vector<std::string> names = Names(level.ChooseSegmentsTemplates());
    // Recorded before the sort below, which throws the order away.
    orders.insert(names);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"T0", "T1", "T2", "T3"})) << "seed " << seed;
  }
  EXPECT_GT(orders.size(), 1u);
  EXPECT_EQ(level.segmentsTemplates.size(), 4u) << "the stored pool is left as it was";
}

struct BrokenCase {
  const char* label;
  int segmentsNumber;
  int poolSize;
  std::vector<std::pair<int, int>> pinned;
  int draws;  // numbers drawn before the failure
  const char* message;
};

class ChooseSegmentsTemplatesFailureTest : public testing::TestWithParam<BrokenCase> {};

// Reports with ADD_FAILURE, which does not end the test, so the caller still compares the
// generator's state.
template <class Error>
void ExpectError(const LevelSettings& level, const char* message) {
  try {
    level.ChooseSegmentsTemplates();
    ADD_FAILURE() << "no error";
  } catch (const Error& error) {
    EXPECT_STREQ(error.what(), message);
  } catch (const std::exception& error) {
    ADD_FAILURE() << "another error: " << error.what();
  }
}

TEST_P(ChooseSegmentsTemplatesFailureTest, FailsWithAClearMessageAfterTheDrawsBeforeIt) {
  const BrokenCase& c = GetParam();
  Segments segments(4);
  LevelSettings level;
  level.SetName("level");
  level.segmentsNumber = c.segmentsNumber;
  for (int i = 0; i < c.poolSize; ++i) level.segmentsTemplates.push_back(segments[i]);
  for (auto [index, segment] : c.pinned) level.specificSegmentsTemplates.push_back({index, segments[segment]});
  Random::InitState(9);
  RandomGenerator reference(9);
  // One NextUInt stands for one draw, whatever its range.
  for (int i = 0; i < c.draws; ++i) reference.NextUInt();

  const std::string label = c.label;
  // The label selects the error type, so a renamed or new case falls into the index error branch
  // unless listed here.
  if (label == "PinnedTwice" || label == "NegativeCount") {
    ExpectError<engine::InvalidOperationError>(level, c.message);
  } else if (label == "NoPool") {
    ExpectError<engine::NullReferenceError>(level, c.message);
  } else {
    ExpectError<engine::IndexOutOfRangeError>(level, c.message);
  }
  EXPECT_EQ(Random::GetState(), reference.GetState());
}

// In PoolRunsOut positions 0 and 2 use up both templates and position 3 draws once more before
// failing, which makes 3 draws. In NoPool the empty pool is noticed before any draw.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChooseSegmentsTemplatesFailureTest,
    testing::Values(
        BrokenCase{"PinnedTwice",
                   3,
                   3,
                   {{1, 0}, {1, 2}},
                   0,
                   "LevelSettings::ChooseSegmentsTemplates(): level: specificSegmentsTemplates: index 1 is pinned "
                   "more than once"},
        BrokenCase{"NegativeCount",
                   -1,
                   3,
                   {},
                   0,
                   "LevelSettings::ChooseSegmentsTemplates(): level: segmentsNumber is -1; it cannot be negative"},
        BrokenCase{"NoPool",
                   2,
                   0,
                   {{0, 1}},
                   0,
                   "LevelSettings::ChooseSegmentsTemplates(): level: position 1 has no pinned template and "
                   "segmentsTemplates is empty"},
        BrokenCase{"PoolRunsOut",
                   4,
                   2,
                   {{1, 3}},
                   3,
                   "LevelSettings::ChooseSegmentsTemplates(): level: position 3 has no pinned template and all 2 "
                   "entries of segmentsTemplates are used by earlier positions"}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace game
