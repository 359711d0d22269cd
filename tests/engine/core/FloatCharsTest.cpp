/*
 * Holds the portable conversions to the results of std::to_chars and std::from_chars. Writing is
 * checked in two ways: the shortest text must read back as the same float, and text of a given
 * precision must match the std general format character by character. Reading sends well-formed,
 * partial and malformed texts through both parsers, as float and as double, and compares error
 * codes, values and, for float, where parsing stopped.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

#include "engine/core/FloatChars.h"

// The browser build writes and reads numbers through FloatChars' portable forms; here they are held to the std
// forms the desktop uses.

namespace engine {
namespace {

// Picked for the edges: both zeros, the largest float, the smallest normal and subnormal
// magnitudes, and 16777217, which a float cannot hold and which rounds to 16777216.
constexpr float kValues[] = {0.0f,          -0.0f,  1.0f,   0.1f,       -2.5f,  1.0e10f,     123456789.0f,
                             3.4028235e38f, 1e-45f, 1e-38f, 0.3333333f, 7.125f, 16777217.0f, -1.17549435e-38f,
                             98.6f,         1e-5f};

// The same value: both NaN, or equal with the same sign (so -0 is not 0).
template <typename T>
bool Same(T a, T b) {
  return (std::isnan(a) && std::isnan(b)) || (a == b && std::signbit(a) == std::signbit(b));
}

std::string Portable(float value) {
  char buffer[64];
  const auto [end, error] = FloatChars::PortableToChars(buffer, buffer + sizeof buffer, value);
  EXPECT_EQ(error, std::errc());
  // The end pointer sets the length; the conversion is not relied on to write a terminating zero.
  return {buffer, end};
}

TEST(FloatCharsTest, ShortestTextReadsBackAsTheSameFloat) {
  for (const float value : kValues) {
    const std::string text = Portable(value);
    // Starts at a number that is not in the list, so a read that stores nothing cannot pass.
    float back = 42.0f;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), back);
    ASSERT_EQ(error, std::errc()) << text;
    EXPECT_EQ(end, text.data() + text.size()) << text;
    // The equality check below takes -0 for 0, so the sign is compared on its own.
    EXPECT_EQ(std::signbit(back), std::signbit(value)) << text;
    EXPECT_EQ(back, value) << text;
  }
}

TEST(FloatCharsTest, FixedPrecisionTextIsStdGeneral) {
  for (const float value : kValues) {
    for (const int precision : {1, 3, 7, 9}) {
      char portable[64], standard[64];
      const auto a = FloatChars::PortableToChars(portable, portable + sizeof portable, value, precision);
      const auto b = std::to_chars(standard, standard + sizeof standard, value, std::chars_format::general, precision);
      EXPECT_EQ(std::string_view(portable, a.ptr), std::string_view(standard, b.ptr)) << value << " at " << precision;
    }
  }
}

TEST(FloatCharsTest, TooSmallABufferIsReported) {
  // The shortest text, 0.125, needs five characters, and the call must say so instead of cutting
  // it off.
  char buffer[3];
  EXPECT_EQ(FloatChars::PortableToChars(buffer, buffer + sizeof buffer, 0.125f).ec, std::errc::value_too_large);
}

// Each text read by both: what std::from_chars reads (or refuses), the portable form must read (or refuse) alike.
TEST(FloatCharsTest, ReadingMatchesStdFromChars) {
  // For example, 1e reads as 1 and stops before the e, 0x1p3 reads as 0 and stops at the x, and a
  // leading plus or blank is refused. 1e39 and 1e-46 are out of range for a float but ordinary as
  // doubles, so the two widths take different paths.
  const char* texts[] = {"0",
                         "-0",
                         "1.5",
                         "-2.25e3",
                         ".5",
                         "5.",
                         "1e",
                         "1e+",
                         "1E-2x",
                         "+1",
                         " 1",
                         "inf",
                         "nan",
                         "0x1p3",
                         "",
                         "-",
                         "1e39",
                         "1e-46",
                         "3.4028235e38",
                         "0.1",
                         "16777217",
                         "1.17549435e-38",
                         "123abc",
                         "e5",
                         "-.e1",
                         "7.125E+00"};
  for (const std::string_view text : texts) {
    float portable = 42.0f, standard = 42.0f;
    const auto a = FloatChars::PortableFromChars(text.data(), text.data() + text.size(), portable);
    const auto b = std::from_chars(text.data(), text.data() + text.size(), standard);
    EXPECT_EQ(a.ec, b.ec) << "\"" << text << "\"";
    EXPECT_EQ(a.ptr - text.data(), b.ptr - text.data()) << "\"" << text << "\"";
    // After a refusal there is no value to compare; the error code and the stop position say
    // enough.
    if (b.ec == std::errc()) {
      EXPECT_TRUE(Same(portable, standard)) << "\"" << text << "\"";
    }
    double wide = 0.0, wideStandard = 0.0;
    const auto c = FloatChars::PortableFromChars(text.data(), text.data() + text.size(), wide);
    const auto d = std::from_chars(text.data(), text.data() + text.size(), wideStandard);
    EXPECT_EQ(c.ec, d.ec) << "\"" << text << "\" as double";
    if (d.ec == std::errc()) {
      EXPECT_TRUE(Same(wide, wideStandard)) << "\"" << text << "\" as double";
    }
  }
}

}  // namespace
}  // namespace engine
