/*
 * Checks the text form of the preferences without touching a disk: Write turns a set of values
 * into JSON, and Read gives back the values, a line for each skipped entry, and a reason when the
 * whole text is unreadable. The tests cover exact round trips, the line drawn between one bad
 * entry and a bad document, and limits on nesting and message length. Values are compared by bits,
 * because ordinary float comparison would reject a correct NaN and accept a lost minus sign.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

#include "engine/data/PreferenceStoreFormat.h"

namespace engine {
namespace {

using Values = PreferenceStoreFormat::Values;

// Text holding every byte value that UTF-8 allows: all of ASCII (NUL included), every two-byte character, and
// characters that start with each of the lead bytes E0-EF and F0-F4.
std::string EveryUtf8Byte() {
  std::string text;
  // Appends single characters, since adding a C string would stop at the NUL.
  for (int c = 0; c < 0x80; ++c) text += static_cast<char>(c);
  // Lead bytes C0 and C1 could only start overlong forms, so the range begins at C2: 30 lead bytes
  // with 64 followers each, 1920 characters.
  for (int lead = 0xC2; lead <= 0xDF; ++lead) {
    for (int next = 0x80; next <= 0xBF; ++next) {
      text += static_cast<char>(lead);
      text += static_cast<char>(next);
    }
  }
  // Several of these sit on the edges of what is allowed: E0 A0 80 is the lowest three-byte
  // character, ED 9F BF the last before the surrogates, and F4 8F BF BF the last of all, U+10FFFF.
  for (const char* c :
       {"\xE0\xA0\x80", "\xE1\x80\x80", "\xEC\xBF\xBF", "\xED\x80\x80", "\xED\x9F\xBF", "\xEE\x80\x80", "\xEF\xBF\xBF",
        "\xF0\x90\x80\x80", "\xF1\x80\x80\x80", "\xF2\xBF\xBF\xBF", "\xF3\x80\x80\x80", "\xF4\x8F\xBF\xBF"}) {
    text += c;
  }
  return text;
}

// Equal kinds and equal bits: NaN equals NaN, 0 and -0 differ.
bool SameBits(const Values& a, const Values& b) {
  // Equal sizes are required first, because the loop checks only the first iterator against its
  // end.
  if (a.size() != b.size()) return false;
  for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) {
    // The kind counts as well: an int 1 and a float 1 are different values.
    if (i->first != j->first || i->second.index() != j->second.index()) return false;
    if (const auto* f = std::get_if<float>(&i->second)) {
      // Compares the raw 32 bits, since == would say that NaN differs from itself and that 0
      // equals -0.
      if (std::bit_cast<std::uint32_t>(*f) != std::bit_cast<std::uint32_t>(std::get<float>(j->second))) return false;
    } else if (i->second != j->second) {
      return false;
    }
  }
  return true;
}

TEST(PreferenceStoreFormatTest, EveryValueReadsBackAsItWasWritten) {
  using limits = std::numeric_limits<float>;
  const std::string every = EveryUtf8Byte();
  // Extremes of both number kinds, an empty key, and a key and a string with every allowed byte.
  // JSON numbers cannot express infinity or NaN, so the format has to carry these in another way
  // and still return the same bits.
  Values values{{"max", limits::max()},
                {"lowest", limits::lowest()},
                {"min", limits::min()},
                {"denormMin", limits::denorm_min()},
                {"negativeDenormMin", -limits::denorm_min()},
                {"negativeZero", -0.0f},
                {"tenth", 0.1f},
                {"twoTo24", 16777216.0f},
                {"big", 1e10f},
                {"infinity", limits::infinity()},
                {"negativeInfinity", -limits::infinity()},
                {"nan", limits::quiet_NaN()},
                {"intMax", std::numeric_limits<std::int32_t>::max()},
                {"intMin", std::numeric_limits<std::int32_t>::min()},
                {"every", every},
                {"", std::string()},
                {every, std::int32_t{7}}};
  const std::string text = PreferenceStoreFormat::Write(values);
  const auto read = PreferenceStoreFormat::Read(text);
  EXPECT_EQ(read.unreadable, "");
  // The message is evaluated only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(read.skipped.empty()) << read.skipped.front();
  EXPECT_TRUE(SameBits(read.values, values)) << text;
  // Writing what was read gives the same text, so repeated saves do not change the data.
  EXPECT_EQ(PreferenceStoreFormat::Write(read.values), text);
  // The newline in the search pins the end of the number: the digits of the value widened to
  // double would not match.
  EXPECT_NE(text.find("\"float\": 3.4028235e+38\n"), std::string::npos) << "the shortest float form:\n" << text;
  EXPECT_NE(text.find("\"float\": -0.0\n"), std::string::npos) << text;
}

struct EntryCase {
  // Used as the test's name suffix.
  const char* label;
  const char* entry;    // the member "x": ... of the top object, beside a good one
  const char* skipped;  // the line that reports it
};

class PreferenceStoreFormatEntryTest : public testing::TestWithParam<EntryCase> {};

// One bad entry costs only itself: the good one beside it is read, and the line names the key and the problem.
TEST_P(PreferenceStoreFormatEntryTest, ABadEntryIsSkippedAndTheRestIsRead) {
  // The bad entry stands between two good ones, so reading must go on past it. For the repeated
  // key, the entry is a second "before", and the first value, 1, must survive.
  const std::string text =
      std::string(R"({"before": {"int": 1}, )") + GetParam().entry + R"(, "after": {"string": "b"}})";
  const auto read = PreferenceStoreFormat::Read(text);
  EXPECT_EQ(read.unreadable, "");
  EXPECT_TRUE(SameBits(read.values, Values{{"before", std::int32_t{1}}, {"after", std::string("b")}})) << text;
  ASSERT_EQ(read.skipped.size(), 1u) << text;
  EXPECT_EQ(read.skipped[0], GetParam().skipped);
}

// The integer cases lie one step outside the 32-bit range or far beyond it. 18446744073709551615
// is 2^64 - 1, which would turn into -1 if it were narrowed before the range check. With 20 nines
// the number no longer fits 64 bits and is reported as not whole. The float cases fit a double but
// not a float: 1e300 would become infinity and 1e-300 would become 0. The messages quote numbers
// as they were written.
INSTANTIATE_TEST_SUITE_P(
    Cases, PreferenceStoreFormatEntryTest,
    testing::Values(
        EntryCase{"int_above", R"("x": {"int": 2147483648})", R"("x": "int" 2147483648 is outside the 32-bit range)"},
        EntryCase{"int_below", R"("x": {"int": -2147483649})", R"("x": "int" -2147483649 is outside the 32-bit range)"},
        EntryCase{"int_wraps_to_minus_one", R"("x": {"int": 18446744073709551615})",
                  R"("x": "int" 18446744073709551615 is outside the 32-bit range)"},
        EntryCase{"int_beyond_64_bits", R"("x": {"int": 99999999999999999999})",
                  R"("x": "int" 99999999999999999999 is not a whole number)"},
        EntryCase{"int_fraction", R"("x": {"int": 1.5})", R"("x": "int" 1.5 is not a whole number)"},
        EntryCase{"int_text", R"("x": {"int": "3"})", R"("x": "int" holds "3", not a 32-bit integer)"},
        EntryCase{"float_too_large", R"("x": {"float": 1e300})", R"("x": "float" 1e300 is outside the float range)"},
        EntryCase{"float_too_small", R"("x": {"float": 1e-300})", R"("x": "float" 1e-300 is outside the float range)"},
        EntryCase{"float_text", R"("x": {"float": "fast"})", R"("x": "float" holds "fast", not a number)"},
        EntryCase{"string_number", R"("x": {"string": 3})", R"("x": "string" holds 3, not text)"},
        EntryCase{"string_null", R"("x": {"string": null})", R"("x": "string" holds null, not text)"},
        EntryCase{"unknown_kind", R"("x": {"bool": true})", R"("x": unknown kind "bool")"},
        EntryCase{"two_kinds", R"("x": {"int": 1, "float": 2})", R"("x": holds more than one kind)"},
        EntryCase{"no_kind", R"("x": {})", R"("x": holds no kind)"},
        EntryCase{"bare_value", R"("x": 3)", R"("x": is not an object {"<kind>": value})"},
        EntryCase{"list", R"("x": [{"int": 1}])", R"("x": is not an object {"<kind>": value})"},
        EntryCase{"nested_value", R"("x": {"int": {"int": 1}})", R"("x": "int" holds an object, not a 32-bit integer)"},
        EntryCase{"repeated_key", R"("before": {"int": 2})", R"("before": appears more than once; the first is kept)"}),
    [](const testing::TestParamInfo<EntryCase>& info) { return std::string(info.param.label); });

TEST(PreferenceStoreFormatTest, TextThatIsNotOneJsonObjectIsUnreadable) {
  // Here the document as a whole is refused. 1e999 does not fit even a double, so unlike 1e300 it
  // costs everything and not just its entry. The bytes C0 80 are an overlong NUL, which is not
  // valid UTF-8. Two objects in a row are refused as well.
  for (const char* text : {"", "[1, 2]", "3", "\"text\"", "{", R"({"a": {"int": 1}} {})", R"({"a": {"float": 1e999}})",
                           "{\"a\": {\"string\": \"\xC0\x80\"}}"}) {
    const auto read = PreferenceStoreFormat::Read(text);
    EXPECT_NE(read.unreadable, "") << text;
    // Nothing read before the error may be handed out: the first object of the pair is complete,
    // yet no value comes back.
    EXPECT_TRUE(read.values.empty() && read.skipped.empty()) << text;
    EXPECT_EQ(read.unreadable.find("[json.exception"), std::string::npos) << "no library tag: " << read.unreadable;
  }
}

TEST(PreferenceStoreFormatTest, DeepNestingCostsNoStackAndOnlyItsEntry) {
  // A million levels, two million characters. A reader that called itself once per level would run
  // out of stack.
  constexpr std::size_t kDepth = 1'000'000;
  const std::string nested = std::string(kDepth, '[') + std::string(kDepth, ']');
  const auto read = PreferenceStoreFormat::Read(R"({"deep": {"int": )" + nested + R"(}, "level": {"int": 4}})");
  EXPECT_EQ(read.unreadable, "");
  EXPECT_TRUE(SameBits(read.values, Values{{"level", std::int32_t{4}}}));
  ASSERT_EQ(read.skipped.size(), 1u);
  // The message names the kind of value and does not print it, which keeps the line short.
  EXPECT_EQ(read.skipped[0], R"("deep": "int" holds a list, not a 32-bit integer)");

  // The same nesting without an object around it must also be read to its end, and then fails
  // because the top is a list.
  EXPECT_EQ(PreferenceStoreFormat::Read(nested).unreadable, "the top is not an object");
}

TEST(PreferenceStoreFormatTest, LongKeysAreCutInMessagesAtACharacterBoundary) {
  // Built with fmt: g++ 12 at -O3 warns falsely (array-bounds) on `"literal" + std::string(n, c)`.
  const std::string key = fmt::format("{}\xC3\xA9{}", std::string(59, 'k'), std::string(100, 'k'));
  const auto read = PreferenceStoreFormat::Read(fmt::format("{{\"{}\": 3}}", key));
  ASSERT_EQ(read.skipped.size(), 1u);
  // The message therefore stops after the 59 plain letters and stays valid UTF-8. Doubled braces
  // are how fmt writes a single one.
  EXPECT_EQ(read.skipped[0], fmt::format("\"{}...\": is not an object {{\"<kind>\": value}}", std::string(59, 'k')));
}

}  // namespace
}  // namespace engine
