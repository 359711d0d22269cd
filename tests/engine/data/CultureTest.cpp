/*
 * Checks how a Culture turns floats into text and reads floats and integers back, using two fixed
 * cultures that swap the point and the comma. Tables of cases drive the format and parse tests,
 * and a round trip ties the two directions together. The last tests cover how a locale name or the
 * environment picks the separators. They end by changing the environment and the current culture,
 * which belong to the whole process and not to one test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/Errors.h"
#include "engine/data/Culture.h"

namespace engine {
namespace {

// The decimal separator comes first, the group separator second. Both objects live at namespace
// scope because the parse cases keep pointers to them until the tests run.
const Culture kPoint(".", ",", "en");
const Culture kComma(",", ".", "de");

struct FormatCase {
  float value;
  const char* point;
  const char* comma;
};

class CultureFormatTest : public testing::TestWithParam<FormatCase> {};

// Only the decimal separator differs between the two texts; no group separators are written, so
// 1234567 looks the same in both cultures.
TEST_P(CultureFormatTest, WritesGeneralFormatWithSevenSignificantDigits) {
  EXPECT_EQ(kPoint.FormatFloat(GetParam().value), GetParam().point);
  EXPECT_EQ(kComma.FormatFloat(GetParam().value), GetParam().comma);
}

// Eight digits do not fit: 12345678 is rounded to 1.234568 and gets an exponent, while 1234567
// stays plain. On the small side 0.0001 is still plain and 0.00001 becomes 1E-05. Exponents have a
// sign and at least two digits, and negative zero keeps its sign.
INSTANTIATE_TEST_SUITE_P(Cases, CultureFormatTest,
                         testing::Values(FormatCase{0.0f, "0", "0"}, FormatCase{-0.0f, "-0", "-0"},
                                         FormatCase{2.5f, "2.5", "2,5"}, FormatCase{-3.0f, "-3", "-3"},
                                         FormatCase{0.1f, "0.1", "0,1"}, FormatCase{1234567.0f, "1234567", "1234567"},
                                         FormatCase{12345678.0f, "1.234568E+07", "1,234568E+07"},
                                         FormatCase{3.14159265f, "3.141593", "3,141593"},
                                         FormatCase{0.0001f, "0.0001", "0,0001"},
                                         FormatCase{0.00001f, "1E-05", "1E-05"},
                                         FormatCase{std::numeric_limits<float>::infinity(), "Infinity", "Infinity"},
                                         FormatCase{std::numeric_limits<float>::quiet_NaN(), "NaN", "NaN"}));

// `value` is not looked at when `parses` is false; the zeros in those cases are fillers.
struct ParseCase {
  const char* text;
  bool parses;
  float value;
};

class CultureParseTest : public testing::TestWithParam<std::tuple<const Culture*, ParseCase>> {};

TEST_P(CultureParseTest, ParsesFloatsAsTheCultureWritesThem) {
  const auto& [culture, c] = GetParam();
  // No case expects -123, so finding it afterwards proves that a failed parse did not write to its
  // output.
  float value = -123;
  EXPECT_EQ(culture->TryParseFloat(c.text, value), c.parses) << c.text;
  if (c.parses) {
    EXPECT_EQ(value, c.value) << c.text;
  } else {
    EXPECT_EQ(value, -123) << "untouched";
  }
}

// Group separators are skipped between digits of the whole part, so "1,234.5" is 1234.5, but one
// before the first digit (",5") or after the decimal separator ("1.5,0") fails the parse. An
// exponent without digits fails too. A number beyond the float range is no failure: "1e50" parses
// as infinity.
INSTANTIATE_TEST_SUITE_P(
    Point, CultureParseTest,
    testing::Combine(testing::Values(&kPoint),
                     testing::Values(ParseCase{"1.5", true, 1.5f}, ParseCase{"  -2.25 \t", true, -2.25f},
                                     ParseCase{"+7", true, 7.0f}, ParseCase{"1,234.5", true, 1234.5f},
                                     ParseCase{"1e3", true, 1000.0f}, ParseCase{"2.5E-1", true, 0.25f},
                                     ParseCase{".5", true, 0.5f}, ParseCase{"5.", true, 5.0f},
                                     ParseCase{"1e50", true, std::numeric_limits<float>::infinity()},
                                     ParseCase{"-", false, 0}, ParseCase{"", false, 0}, ParseCase{"1,5e", false, 0},
                                     ParseCase{",5", false, 0}, ParseCase{"1.2.3", false, 0},
                                     ParseCase{"1 2", false, 0}, ParseCase{"1.5,0", false, 0},
                                     ParseCase{"0x10", false, 0}, ParseCase{"- 1", false, 0})));

// "1.5" reads as 15 here, since the point is this culture's group separator and the size of a
// group is not checked. Text written by one culture can thus parse in the other with a different
// value and no error.
INSTANTIATE_TEST_SUITE_P(
    Comma, CultureParseTest,
    testing::Combine(testing::Values(&kComma),
                     testing::Values(ParseCase{"1,5", true, 1.5f}, ParseCase{"1.234,5", true, 1234.5f},
                                     ParseCase{"-0,25", true, -0.25f}, ParseCase{"3", true, 3.0f},
                                     ParseCase{"1,5E+2", true, 150.0f}, ParseCase{"1.5", true, 15.0f},
                                     ParseCase{"1,5.0", false, 0}, ParseCase{"abc", false, 0})));

TEST(CultureTest, FloatsRoundTripInBothCultures) {
  const float values[] = {0.0f, 1.0f, -2.5f, 0.1f, 1234567.0f, 3.1415927f, -0.0003f, 9.999999e20f, 1e-30f};
  for (const Culture* culture : {&kPoint, &kComma}) {
    for (float value : values) {
      const std::string text = culture->FormatFloat(value);
      float back = 0;
      // ASSERT ends the test here, as `back` would hold no parsed value for the checks below.
      ASSERT_TRUE(culture->TryParseFloat(text, back)) << text;
      // Seven significant digits: back within one unit in the seventh digit.
      EXPECT_NEAR(back, value, std::fabs(value) * 5e-7f) << text;
      // The value itself may change on the way: 3.1415927 is written as 3.141593 and read back as
      // that. Writing it again must give the same text, so repeated saving does not drift.
      EXPECT_EQ(culture->FormatFloat(back), text) << "the written form is stable";
    }
  }
}

// The limits are exact: 2147483647 parses and 2147483648, one more, does not. Group separators,
// fractions and exponents are refused in both cultures, even where the value would be whole, as in
// "1.0" or "1e3".
TEST(CultureTest, IntegersTakeWhiteSpaceAndASignOnly) {
  const std::pair<const char*, std::optional<std::int32_t>> cases[] = {{"42", 42},
                                                                       {" -7 ", -7},
                                                                       {"+3", 3},
                                                                       {"2147483647", 2147483647},
                                                                       {"-2147483648", INT32_MIN},
                                                                       {"2147483648", {}},
                                                                       {"1,000", {}},
                                                                       {"1.0", {}},
                                                                       {"", {}},
                                                                       {"-", {}},
                                                                       {"+-1", {}},
                                                                       {"1e3", {}}};
  for (const Culture* culture : {&kPoint, &kComma}) {
    for (const auto& [text, expected] : cases) {
      // 99 is not among the expected values, so value_or(99) below also checks that a failed parse
      // leaves the output alone.
      std::int32_t value = 99;
      EXPECT_EQ(culture->TryParseInt(text, value), expected.has_value()) << text;
      EXPECT_EQ(value, expected.value_or(99)) << text;
    }
  }
  // ParseInt reports by throwing where TryParseInt returns false. FAIL() is reached only when
  // nothing was thrown.
  try {
    kPoint.ParseInt("x1");
    FAIL();
  } catch (const FormatError& e) {
    EXPECT_STREQ(e.what(), "Culture::ParseInt(): \"x1\" is not a 32-bit integer");
  }
}

// What follows '.' or '@' does not matter, and '-' works like '_'. The territory can matter: de_DE
// writes a decimal comma, de_CH a point. "deu" is not taken for "de"; like "C" and the empty name
// it gives the point and the comma. Separators are compared as strings because some take several
// bytes in UTF-8.
TEST(CultureTest, TheLocaleNamePicksTheSeparators) {
  const std::tuple<const char*, const char*, const char*> cases[] = {{"de_DE.UTF-8", ",", "."},
                                                                     {"en_US.UTF-8", ".", ","},
                                                                     {"fr_FR@euro", ",", "\u202F"},
                                                                     {"ru_RU", ",", "\u00A0"},
                                                                     {"de_CH.UTF-8", ".", "\u2019"},
                                                                     {"C", ".", ","},
                                                                     {"pt-BR", ",", "."},
                                                                     {"deu", ".", ","},
                                                                     {"", ".", ","}};
  for (const auto& [locale, decimal, group] : cases) {
    const Culture culture = Culture::FromLocaleName(locale);
    EXPECT_EQ(culture.DecimalSeparator(), decimal) << locale;
    EXPECT_EQ(culture.GroupSeparator(), group) << locale;
  }
  float value = 0;
  EXPECT_TRUE(Culture::FromLocaleName("fr_FR").TryParseFloat("1 234,5", value)) << "a space for a no-break space";
  EXPECT_EQ(value, 1234.5f);
}

// An empty LC_ALL counts as not set, so LC_NUMERIC decides, ahead of LANG. Once LC_ALL has a value
// it wins over both.
TEST(CultureTest, TheEnvironmentDecidesInOrderAndTestsCanInject) {
  setenv("LC_ALL", "", 1);
  setenv("LC_NUMERIC", "de_DE.UTF-8", 1);
  setenv("LANG", "en_US.UTF-8", 1);
  EXPECT_EQ(Culture::FromEnvironment().DecimalSeparator(), ",");
  setenv("LC_ALL", "en_GB.UTF-8", 1);
  EXPECT_EQ(Culture::FromEnvironment().DecimalSeparator(), ".");
  // The environment still names en_GB here, so the comma below shows that an injected culture
  // takes precedence over it.
  Culture::SetCurrent(kComma);
  EXPECT_EQ(Culture::Current().FormatFloat(2.5f), "2,5");
  Culture::SetCurrent(kPoint);
  EXPECT_EQ(Culture::Current().FormatFloat(2.5f), "2.5");
}

}  // namespace
}  // namespace engine
