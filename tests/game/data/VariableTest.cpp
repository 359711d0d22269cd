/*
 * Checks the variable types that hold one value and tell listeners when it is set: the order of
 * typed and raw events, the text form, the step between two values, loading from JSON assets and
 * the glide started by AnimateTo. The glide tests run an engine frame by frame, call AnimateTo
 * through an Input-phase hook, and record each set with its frame number. Expected glides are
 * given as frame offsets from the call, so they do not depend on where the engine's count stood.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <any>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/data/AssetDatabase.h"
#include "engine/data/Culture.h"
#include "game/data/BoolVariable.h"
#include "game/data/FloatVariable.h"
#include "game/data/IntVariable.h"
#include "game/data/LongVariable.h"
#include "game/data/RegisterPlayerDataTypes.h"
#include "game/data/StringVariable.h"
#include "game/helpers/SingletonHelper.h"
#include "tests/engine/data/DataTestTypes.h"
#include "tests/support/ReportCapture.h"
#include "tests/support/ScratchFolder.h"

namespace game {
namespace {

using engine::Engine;

constexpr std::int32_t kIntMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kIntMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kLongMax = std::numeric_limits<std::int64_t>::max();

TEST(VariableTest, EverySetNotifiesTypedThenRawAlsoWithAnUnchangedValue) {
  IntVariable variable;
  std::vector<std::string> heard;
  std::vector<std::int32_t> rawValues;
  variable.SubscribeOnChanged([&](std::int32_t value) { heard.push_back(fmt::format("typed {}", value)); });
  variable.SubscribeOnChangedRaw([&](const std::any& value) {
    heard.push_back("raw");
    rawValues.push_back(std::any_cast<std::int32_t>(value));
  });
  variable.SetValue(4);
  variable.SetValue(4);
  EXPECT_EQ(heard, (std::vector<std::string>{"typed 4", "raw", "typed 4", "raw"}));
  EXPECT_EQ(rawValues, (std::vector<std::int32_t>{4, 4}));
}

TEST(VariableTest, ASetInsideATypedHandlerNotifiesItselfAndTheOuterRawEventCarriesTheNewerValue) {
  IntVariable variable;
  std::vector<std::string> heard;
  variable.SubscribeOnChanged([&](std::int32_t value) {
    heard.push_back(fmt::format("typed {}", value));
    if (value == 1) variable.SetValue(2);
  });
  variable.SubscribeOnChanged([&](std::int32_t value) { heard.push_back(fmt::format("second {}", value)); });
  variable.SubscribeOnChangedRaw(
      [&](const std::any& value) { heard.push_back(fmt::format("raw {}", std::any_cast<std::int32_t>(value))); });
  // Traced: 1 is stored and typed 1 is heard, whose handler sets 2. That inner set runs all its
  // events, typed 2, second 2 and raw 2, before the outer one goes on with second 1. The outer raw
  // event reads the stored value only then, so it also says 2.
  variable.SetValue(1);
  EXPECT_EQ(heard, (std::vector<std::string>{"typed 1", "typed 2", "second 2", "raw 2", "second 1", "raw 2"}))
      << "the outer typed handlers keep the value that was passed in";
  EXPECT_EQ(variable.Value(), 2);
}

TEST(VariableTest, AFailingTypedHandlerPropagatesAfterTheValueWasStoredAndStopsTheRawEvent) {
  StringVariable variable;
  int rawCalls = 0;
  variable.SubscribeOnChanged([](const std::optional<std::string>&) { throw std::runtime_error("listener failed"); });
  variable.SubscribeOnChangedRaw([&](const std::any&) { ++rawCalls; });
  EXPECT_THROW(variable.SetValue("go"), std::runtime_error);
  EXPECT_EQ(variable.Value(), "go");
  EXPECT_EQ(rawCalls, 0);
}

struct TextCase {
  const char* label;
  // A factory and not a ready variable, since the tables copy their cases and a unique_ptr cannot
  // be copied.
  std::function<std::unique_ptr<Variable<>>()> make;
  std::optional<std::string> invariant;
  std::optional<std::string> german;  // decimal comma
};

// V is the variable class and T what its SetValue is given. The value is captured by copy, because
// the factory runs long after this call has returned.
template <class V, class T>
std::function<std::unique_ptr<Variable<>>()> Holding(T value) {
  return [value] {
    auto variable = std::make_unique<V>();
    variable->SetValue(value);
    return variable;
  };
}

class VariableTextTest : public testing::TestWithParam<TextCase> {
 protected:
  // The current culture outlives the test, so a decimal comma left behind would change the texts
  // of later ones.
  ~VariableTextTest() override { engine::Culture::SetCurrent(engine::Culture::Invariant()); }
};

TEST_P(VariableTextTest, IsTheTextOfTheRawValueOrNoneWithoutOne) {
  const auto variable = GetParam().make();
  engine::Culture::SetCurrent(engine::Culture::Invariant());
  EXPECT_EQ(variable->ToString(), GetParam().invariant);
  // The same variable is read again with a decimal comma: 0.5 becomes 0,5, while -1234 stays as it
  // is, with no group separator. The text therefore follows the culture at the time of the call.
  engine::Culture::SetCurrent(engine::Culture(",", "."));
  EXPECT_EQ(variable->ToString(), GetParam().german);
  EXPECT_EQ(variable->RawValue().has_value(), GetParam().invariant.has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VariableTextTest,
    testing::Values(TextCase{"Bool", Holding<BoolVariable>(true), "true", "true"},
                    TextCase{"Int", Holding<IntVariable>(-1234), "-1234", "-1234"},
                    TextCase{"Long", Holding<LongVariable>(kLongMax), "9223372036854775807", "9223372036854775807"},
                    TextCase{"Float", Holding<FloatVariable>(0.5f), "0.5", "0,5"},
                    TextCase{"String", Holding<StringVariable>(std::string("a b")), "a b", "a b"},
                    TextCase{"EmptyString", Holding<StringVariable>(std::string()), "", ""},
                    TextCase{"NoText", [] { return std::make_unique<StringVariable>(); }, std::nullopt, std::nullopt}),
    [](const auto& info) { return std::string(info.param.label); });

struct WholeLerpCase {
  std::int64_t a, b;
  float t;
  std::int64_t expected;
};

class WholeLerpTest : public testing::TestWithParam<WholeLerpCase> {};

// Both whole-number kinds round the single-precision product to the nearest, halves to even.
TEST_P(WholeLerpTest, RoundsTheSinglePrecisionStepHalvesToEven) {
  const WholeLerpCase& c = GetParam();
  LongVariable longs;
  EXPECT_EQ(longs.Lerp(c.a, c.b, c.t), c.expected);
  // The int variant runs only when both ends and the result fit 32 bits, as the casts would
  // otherwise change them; the 2^40 case is left to the long one.
  if (c.a >= kIntMin && c.a <= kIntMax && c.b >= kIntMin && c.b <= kIntMax && c.expected >= kIntMin &&
      c.expected <= kIntMax) {
    IntVariable ints;
    EXPECT_EQ(ints.Lerp(static_cast<std::int32_t>(c.a), static_cast<std::int32_t>(c.b), c.t), c.expected);
  }
}

// The result is a plus the rounded product (b - a) × t. From 0 to 5 at 0.5 the product is 2.5,
// which goes to the even 2, while 3.5 goes to 4 and -2.5 to -2. The fraction is not clamped, so
// 1.5 of the way from 0 to 10 is 15.
INSTANTIATE_TEST_SUITE_P(Cases, WholeLerpTest,
                         testing::Values(WholeLerpCase{0, 5, 0.5f, 2}, WholeLerpCase{0, 7, 0.5f, 4},
                                         WholeLerpCase{0, -5, 0.5f, -2}, WholeLerpCase{0, 3, 0.5f, 2},
                                         WholeLerpCase{10, 20, 0.25f, 12},
                                         // 10 × 0.35f is 3.4999999 in double but exactly 3.5 in single
                                         // precision, which rounds to the even 4.
                                         WholeLerpCase{10, 20, 0.35f, 14}, WholeLerpCase{0, 10, 1.5f, 15},
                                         WholeLerpCase{0, 10, -0.5f, -5}, WholeLerpCase{7, 3, 0, 7},
                                         WholeLerpCase{7, 3, 1, 3},
                                         // 2^40 + 1 is 2^40 in single precision.
                                         WholeLerpCase{0, (std::int64_t{1} << 40) + 1, 1, std::int64_t{1} << 40}));

TEST(VariableTest, WholeNumberStepsWrapTheDifferenceAndSaturateTheStep) {
  IntVariable ints;
  // max − min wraps to −1, so half of it rounds to 0.
  EXPECT_EQ(ints.Lerp(kIntMin, kIntMax, 0.5f), kIntMin);
  // The difference max rounds up to 2^31 in single precision: one past the range, saturated.
  EXPECT_EQ(ints.Lerp(0, kIntMax, 1), kIntMax);
  EXPECT_EQ(ints.Lerp(0, kIntMax, -1), -kIntMax - 1);
  LongVariable longs;
  // 2^63 - 1 rounds up to 2^63 in single precision, so even a factor of 1 passes the range and is
  // held at the maximum.
  EXPECT_EQ(longs.Lerp(0, kLongMax, 1), kLongMax);
  EXPECT_EQ(longs.Lerp(0, kLongMax, 3), kLongMax);
}

TEST(VariableTest, FloatLerpIsNotClamped) {
  FloatVariable floats;
  EXPECT_EQ(floats.Lerp(2, 4, 1.5f), 5.0f);
  EXPECT_EQ(floats.Lerp(2, 4, -1), 0.0f);
  EXPECT_EQ(floats.Lerp(2, 4, 0.25f), 2.5f);
}

engine::TypeRegistry& Registry() {
  static engine::TypeRegistry registry = [] {
    engine::TypeRegistry made;
    engine::RegisterDataTypes(made);
    RegisterPlayerDataTypes(made);
    return made;
  }();
  return registry;
}

TEST(VariableTest, DesignerDataSetsTheStartValueOfEachKind) {
  testsupport::ScratchFolder folder;
  folder.Write("b.json", R"({"type": "BoolVariable", "_value": true})");
  folder.Write("f.json", R"({"type": "FloatVariable", "_value": 0.25})");
  folder.Write("i.json", R"({"type": "IntVariable", "_value": -7})");
  folder.Write("l.json", R"({"type": "LongVariable", "_value": 9000000000})");
  folder.Write("s.json", R"({"type": "StringVariable", "_value": "Go!"})");
  // Both null and an absent member give a string variable with no text, while a number in its
  // place is an error and is not converted.
  folder.Write("null.json", R"({"type": "StringVariable", "_value": null})");
  folder.Write("empty.json", R"({"type": "StringVariable", "_value": ""})");
  folder.Write("unset.json", R"({"type": "StringVariable"})");
  folder.Write("bad.json", R"({"type": "StringVariable", "_value": 3})");
  folder.Write("abstract.json", R"({"type": "Variable"})");
  engine::AssetDatabase database(folder.Path(), Registry());
  EXPECT_TRUE(database.Load<BoolVariable>("b.json")->Value());
  EXPECT_EQ(database.Load<FloatVariable>("f.json")->Value(), 0.25f);
  EXPECT_EQ(database.Load<IntVariable>("i.json")->Value(), -7);
  EXPECT_EQ(database.Load<LongVariable>("l.json")->Value(), 9000000000);
  EXPECT_EQ(database.Load<StringVariable>("s.json")->Value(), "Go!");
  EXPECT_EQ(database.Load<StringVariable>("null.json")->Value(), std::nullopt);
  EXPECT_EQ(database.Load<StringVariable>("empty.json")->Value(), "");
  EXPECT_EQ(database.Load<StringVariable>("unset.json")->Value(), std::nullopt);
  EXPECT_THROW(database.Load<StringVariable>("bad.json"), engine::AssetError);
  EXPECT_THROW(database.Load<Variable<>>("abstract.json"), engine::AssetError);

  engine::AssetDatabase shipped(JETSTACK_SOURCE_ASSETS, Registry());
  EXPECT_EQ(shipped.Load<LongVariable>("variables/coins.json")->Value(), 0);
}

struct GlideSet {
  std::uint64_t frame;  // relative to the call's frame in expectations
  std::int32_t value;
  friend bool operator==(const GlideSet&, const GlideSet&) = default;
};

void PrintTo(const GlideSet& set, std::ostream* os) { *os << "frame +" << set.frame << ": " << set.value; }

// Frames of a quarter second, so the glides' fractions are exact; AnimateTo runs inside a frame, as a game's code
// does.
class GlideTest : public testing::Test {
 protected:
  static constexpr double kFrame = 0.25;  // s

  GlideTest() {
    // Registered before the load, because the glides wait on a helper host that comes with a
    // loaded scene.
    SceneHelpers::SingletonHelper::RegisterHook();
    engine.LoadScene("glide", [](Engine&) {});
    engine.AddPhaseHook(Engine::Phase::Input, [this] {
      // The exchange empties the slot before the call, so the action runs in one frame only and is
      // gone even if it throws.
      if (inFrame) std::exchange(inFrame, nullptr)();
    });
    variable->SetName("coins");
    variable->SetValue(0);
    variable->SubscribeOnChanged([this](std::int32_t value) { sets.push_back({engine.FrameCount(), value}); });
  }

  // Runs `action` in the next frame, before its frame steps, and that frame to its end.
  void InNextFrame(std::function<void()> action) {
    inFrame = std::move(action);
    engine.RunFrame(kFrame);
  }
  void Frames(int count) {
    for (int i = 0; i < count; ++i) engine.RunFrame(kFrame);
  }
  // The frame AnimateTo was called in, and the sets heard while it ran.
  std::uint64_t StartGlide(std::int32_t target, float duration) {
    std::uint64_t frame = 0;
    // The frame number is taken inside the frame, where the call happens. The first set comes at
    // that same frame's end, before RunFrame returns, so `sets` already holds it when this
    // function is done.
    InNextFrame([&] {
      frame = engine.FrameCount();
      const std::size_t before = sets.size();
      const std::int32_t value = variable->Value();
      variable->AnimateTo(target, duration);
      EXPECT_EQ(sets.size(), before) << "nothing is set during the call";
      EXPECT_EQ(variable->Value(), value);
    });
    return frame;
  }

  using Set = GlideSet;
  std::vector<Set> SetsSince(std::uint64_t frame) const {
    std::vector<Set> relative;
    // The numbers are unsigned: a set from before `frame` would wrap to a huge offset, so earlier
    // ones have to be cleared first.
    for (const Set& set : sets) relative.push_back({set.frame - frame, set.value});
    return relative;
  }

  testsupport::ReportCapture reports;
  Engine engine;
  std::unique_ptr<IntVariable> variable = std::make_unique<IntVariable>();
  std::vector<Set> sets;
  std::function<void()> inFrame;
};

struct GlideCase {
  const char* label;
  std::int32_t from, to;
  float duration;
  std::vector<std::pair<std::uint64_t, std::int32_t>> expected;  // (frames after the call's, value)
};

class GlideTableTest : public GlideTest, public testing::WithParamInterface<GlideCase> {};

TEST_P(GlideTableTest, SetsOncePerFrameEndFromTheCallsFrameThenTheTargetExactly) {
  const GlideCase& c = GetParam();
  variable->SetValue(c.from);
  sets.clear();
  const std::uint64_t frame = StartGlide(c.to, c.duration);
  // The longest case ends 4 frames after the call; the remaining frames would reveal a set that
  // comes too late or twice.
  Frames(8);
  std::vector<Set> expected;
  for (auto [after, value] : c.expected) expected.push_back({after, value});
  EXPECT_EQ(SetsSince(frame), expected);
  EXPECT_TRUE(reports.lines.empty());
}

// In Down the step is -20 × 0.5 = -10, so 10 goes to 0 and then to the target. In EndBetweenFrames
// 0.25 / 0.3 of 100 rounds to 83, and at 0.5 s the time is past the end. A duration of zero or
// below leaves one set, the target, at the end of the call's own frame.
INSTANTIATE_TEST_SUITE_P(Cases, GlideTableTest,
                         testing::Values(
                             // t = 0, 0.25, 0.5, 0.75: 0, 2.5 → 2, 5, 7.5 → 8; then the target.
                             GlideCase{"Up", 0, 10, 1.0f, {{0, 0}, {1, 2}, {2, 5}, {3, 8}, {4, 10}}},
                             GlideCase{"Down", 10, -10, 0.5f, {{0, 10}, {1, 0}, {2, -10}}},
                             GlideCase{"ZeroDuration", 3, 9, 0, {{0, 9}}},
                             GlideCase{"NegativeDuration", 3, 9, -2, {{0, 9}}},
                             GlideCase{"ToTheCurrentValue", 5, 5, 0.5f, {{0, 5}, {1, 5}, {2, 5}}},
                             // The end time falls between frame starts: the set of the frame past it is the target.
                             GlideCase{"EndBetweenFrames", 0, 100, 0.3f, {{0, 0}, {1, 83}, {2, 100}}}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(GlideTest, WhileGameTimeStandsStillTheGlideRepeatsItsStartValue) {
  engine.SetTimeScale(0);
  const std::uint64_t frame = StartGlide(10, 0.5f);
  Frames(3);
  // The four frames so far added no game time. The next one brings 0.25 of 0.5 s, hence 5 at
  // offset 4 and the target at offset 5; the last two frames stay silent.
  engine.SetTimeScale(1);
  Frames(4);
  EXPECT_EQ(SetsSince(frame), (std::vector<Set>{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 5}, {5, 10}}));
}

TEST_F(GlideTest, ASecondGlideTakesOverTheFirstsNumbersAndBothSetEveryStep) {
  const std::uint64_t frame = StartGlide(10, 1.0f);
  Frames(1);
  // The second call replaces the numbers that the first glide reads too. Both go on setting, so
  // from here each frame has two equal sets until the end: 2, then 2 + 18 × 0.5 = 11, then 20.
  // Without the takeover the first would have set 5 in this frame.
  InNextFrame([&] { variable->AnimateTo(20, 0.5f); });  // from 2, in frame + 2
  Frames(6);
  EXPECT_EQ(SetsSince(frame), (std::vector<Set>{{0, 0}, {1, 2}, {2, 2}, {2, 2}, {3, 11}, {3, 11}, {4, 20}, {4, 20}}));
}

TEST_F(GlideTest, AFailingListenerEndsTheGlideAtOnceAndIsReported) {
  variable->SubscribeOnChanged([](std::int32_t value) {
    if (value == 5) throw std::runtime_error("listener failed");
  });
  const std::uint64_t frame = StartGlide(10, 1.0f);
  Frames(6);
  EXPECT_EQ(SetsSince(frame), (std::vector<Set>{{0, 0}, {1, 2}, {2, 5}})) << "no final set";
  EXPECT_EQ(variable->Value(), 5);
  // The report names the variable and its type, then the error; the frames themselves go on
  // without an exception.
  EXPECT_EQ(reports.lines, (std::vector<std::string>{"coins (IntVariable): listener failed"}));
}

TEST_F(GlideTest, ADestroyedVariableEndsItsGlideQuietly) {
  StartGlide(10, 1.0f);
  // Destroyed between frames with most of the glide still ahead. The one set counted below is from
  // the call's own frame.
  variable.reset();
  Frames(6);
  EXPECT_TRUE(reports.lines.empty());
  EXPECT_EQ(sets.size(), 1u);
}

TEST(GlideWithoutHostTest, ACancelledEndOfFrameWaitEndsTheGlideWithTheValueUntouched) {
  testsupport::ReportCapture reports;
  Engine engine;  // no scene loaded: no helper host
  LongVariable coins;
  coins.SetName("coins");
  coins.SetValue(3);
  int sets = 0;
  coins.SubscribeOnChanged([&](std::int64_t) { ++sets; });
  coins.AnimateTo(100, 1.0f);
  // Twice the glide's duration, yet no set is heard, because the cancelled wait ends it before the
  // first. The cancellation is reported like a failing listener, unlike the quiet end of a
  // destroyed variable.
  engine.RunFor(2.0);
  EXPECT_EQ(coins.Value(), 3);
  EXPECT_EQ(sets, 0);
  EXPECT_EQ(reports.lines, (std::vector<std::string>{"coins (LongVariable): A task was cancelled."}));
}

}  // namespace
}  // namespace game
