/*
 * Converts numbers to and from text with a culture's separators. A culture comes from a locale
 * name matched against a table, or from the environment when none has been set. Formatting and
 * parsing both go through plain ASCII with a "." and swap the separators on the way, so the
 * conversion itself does not depend on the culture. The Parse methods wrap the TryParse ones and
 * throw where those return false.
 */
#include "engine/data/Culture.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>

#include "engine/core/Errors.h"
#include "engine/core/FloatChars.h"

namespace engine {

namespace {

// More than one byte long in UTF-8, so separators are strings and are matched and skipped by their
// whole length.
constexpr const char* kNoBreakSpace = "\u00A0";
constexpr const char* kNarrowNoBreakSpace = "\u202F";

struct LocaleSeparators {
  const char* prefix;  // language, or language_REGION where a region differs from its language
  const char* decimal;
  const char* group;
};

// Longest prefix wins; languages not listed use "." and ",".
constexpr LocaleSeparators kLocales[] = {
    {"de_CH", ".", "\u2019"},
    {"de_LI", ".", "\u2019"},
    {"es_MX", ".", ","},
    {"es_US", ".", ","},
    {"de", ",", "."},
    {"es", ",", "."},
    {"it", ",", "."},
    {"nl", ",", "."},
    {"pt", ",", "."},
    {"tr", ",", "."},
    {"id", ",", "."},
    {"da", ",", "."},
    {"el", ",", "."},
    {"ro", ",", "."},
    {"hr", ",", "."},
    {"sl", ",", "."},
    {"sr", ",", "."},
    {"vi", ",", "."},
    {"fr", ",", kNarrowNoBreakSpace},
    {"ru", ",", kNoBreakSpace},
    {"uk", ",", kNoBreakSpace},
    {"pl", ",", kNoBreakSpace},
    {"cs", ",", kNoBreakSpace},
    {"sk", ",", kNoBreakSpace},
    {"sv", ",", kNoBreakSpace},
    {"fi", ",", kNoBreakSpace},
    {"nb", ",", kNoBreakSpace},
    {"no", ",", kNoBreakSpace},
    {"nn", ",", kNoBreakSpace},
    {"hu", ",", kNoBreakSpace},
    {"bg", ",", kNoBreakSpace},
    {"lt", ",", kNoBreakSpace},
    {"lv", ",", kNoBreakSpace},
    {"et", ",", kNoBreakSpace},
};

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // tolower is undefined for negative values, which a plain char holding a non-ASCII byte
           // can have.
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Empty until Current() or SetCurrent() first fills it.
std::optional<Culture>& CurrentSlot() {
  static std::optional<Culture> current;
  return current;
}

}  // namespace

Culture::Culture(std::string decimalSeparator, std::string groupSeparator, std::string name)
    : decimal_(std::move(decimalSeparator)), group_(std::move(groupSeparator)), name_(std::move(name)) {}

const Culture& Culture::Invariant() {
  static const Culture invariant(".", ",", "invariant");
  return invariant;
}

Culture Culture::FromLocaleName(std::string_view locale) {
  // find gives npos when the mark is missing, so the smaller result is the first mark present, or
  // the whole name: "fr_FR@euro" leaves "fr_FR".
  std::string_view base = locale.substr(0, std::min(locale.find('.'), locale.find('@')));
  std::string name(base);
  std::replace(name.begin(), name.end(), '-', '_');
  const LocaleSeparators* best = nullptr;
  std::size_t bestLength = 0;
  for (const LocaleSeparators& entry : kLocales) {
    const std::string_view prefix = entry.prefix;
    // The prefix must end at the name's end or at a '_', so "de" matches "de_AT" but not "den".
    // "de_CH" matches both "de" and "de_CH", and the longer one wins whatever the table's order.
    const bool matches = name.starts_with(prefix) && (name.size() == prefix.size() || name[prefix.size()] == '_');
    if (matches && prefix.size() > bestLength) {
      best = &entry;
      bestLength = prefix.size();
    }
  }
  if (!best) return Culture(".", ",", name.empty() ? "invariant" : name);
  return Culture(best->decimal, best->group, name);
}

Culture Culture::FromEnvironment() {
  for (const char* variable : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
    const char* value = std::getenv(variable);
    // A variable set to an empty string counts as unset, and the next one is tried.
    if (value && *value) return FromLocaleName(value);
  }
  return Invariant();
}

const Culture& Culture::Current() {
  auto& slot = CurrentSlot();
  // The environment is read once, on first use. Later calls return the same stored object, so a
  // reference obtained earlier shows the new values after SetCurrent.
  if (!slot) slot = FromEnvironment();
  return *slot;
}

void Culture::SetCurrent(const Culture& culture) { CurrentSlot() = culture; }

std::string Culture::FormatFloat(float value) const {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  char buffer[32];
  auto [end, error] = FloatChars::ToChars(buffer, buffer + sizeof buffer, value, 7);
  std::string text;
  for (const char* c = buffer; c != end; ++c) {
    if (*c == '.') {
      text += decimal_;
    } else {
      // Digits and signs pass through unchanged; with a "," decimal separator, 1.5 becomes "1,5".
      text += *c == 'e' ? 'E' : *c;
    }
  }
  return text;
}

// No group separators are written, so the text is the same in every culture and TryParseInt can
// read it back if it fits 32 bits.
std::string Culture::FormatInt(std::int64_t value) const { return std::to_string(value); }

bool Culture::TryParseFloat(std::string_view text, float& out) const {
  text = Trim(text);
  std::string digits;  // the number in plain ASCII for from_chars
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    // A '+' is dropped because from_chars does not accept one in front.
    if (text[i] == '-') digits += '-';
    ++i;
  }
  const std::string_view rest = text.substr(i);
  if (EqualsIgnoringCase(rest, "Infinity") || rest == "\u221E") {
    // At this point digits holds a '-' or nothing, so it tells the sign.
    out = digits.empty() ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    return true;
  }
  // A sign before NaN is accepted and has no effect.
  if (EqualsIgnoringCase(rest, "NaN")) {
    out = std::numeric_limits<float>::quiet_NaN();
    return true;
  }
  // A no-break space as the group separator also lets people type a plain space.
  const bool spaceGroups = group_ == kNoBreakSpace || group_ == kNarrowNoBreakSpace;
  std::size_t mantissaDigits = 0;
  bool inFraction = false;
  // Rewrites the number for from_chars: with "," as decimal and "." as group separator, "1.234,5"
  // becomes "1234.5". Group separators count only after a first digit and before the decimal
  // separator, and their spacing is not checked, so "1.2.3" reads as 123 there.
  while (i < text.size()) {
    const std::string_view at = text.substr(i);
    if (IsDigit(text[i])) {
      digits += text[i++];
      ++mantissaDigits;
    } else if (!inFraction && !decimal_.empty() && at.starts_with(decimal_)) {
      digits += '.';
      inFraction = true;
      i += decimal_.size();
    } else if (!inFraction && mantissaDigits > 0 && !group_.empty() && at.starts_with(group_)) {
      i += group_.size();
    } else if (!inFraction && mantissaDigits > 0 && spaceGroups && text[i] == ' ') {
      ++i;
    } else {
      break;
    }
  }
  // Rejects text without a digit before the exponent, such as "", "-" or "e5". Digits on either
  // side of the decimal separator will do.
  if (mantissaDigits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    digits += 'e';
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) digits += text[i++];
    std::size_t exponentDigits = 0;
    while (i < text.size() && IsDigit(text[i])) {
      digits += text[i++];
      ++exponentDigits;
    }
    // An exponent mark needs at least one digit after it, so "1e" and "1e+" fail.
    if (exponentDigits == 0) return false;
  }
  // Anything left over, as in "12px" or a second decimal separator, makes the whole text invalid.
  if (i != text.size()) return false;

  float value = 0;
  const char* first = digits.data();
  const char* last = digits.data() + digits.size();
  auto [end, error] = FloatChars::FromChars(first, last, value);
  // The error does not say which end of the range was passed, so the text is read again as a
  // double. "1e39" fits there and is above 1, giving infinity; "1e-60" is below 1, giving zero.
  // When even a double cannot hold it, the exponent's sign decides: "1e400" is infinite, "1e-400"
  // zero.
  if (error == std::errc::result_out_of_range) {
    // Too large becomes infinite, too small a signed zero, as a float cast of the exact value would.
    double wide = 0;
    auto [wideEnd, wideError] = FloatChars::FromChars(first, last, wide);
    const bool negative = digits.front() == '-';
    const bool huge =
        wideError == std::errc::result_out_of_range ? digits.find("e-") == std::string::npos : std::fabs(wide) > 1.0;
    value = huge ? std::numeric_limits<float>::infinity() : 0.0f;
    // Applied to zero as well, so "-1e-60" gives -0.
    if (negative) value = -value;
    (void)wideEnd;
  } else if (error != std::errc() || end != last) {
    return false;
  }
  out = value;
  return true;
}

bool Culture::TryParseInt(std::string_view text, std::int32_t& out) const {
  text = Trim(text);
  const bool plus = !text.empty() && text.front() == '+';
  // from_chars takes a leading '-' but not a '+', so only the '+' is removed.
  if (plus) text.remove_prefix(1);
  const bool minus = !plus && !text.empty() && text.front() == '-';
  // A digit must follow the sign, which rejects "", "-" and "+-5". The size is tested first so
  // that the index stays inside the text.
  if (text.size() <= (minus ? 1u : 0u) || !IsDigit(text[minus ? 1 : 0])) return false;
  std::int32_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Fails on overflow, as with 2147483648, and on trailing characters, including decimal and group
  // separators.
  if (error != std::errc() || end != text.data() + text.size()) return false;
  out = value;
  return true;
}

float Culture::ParseFloat(std::string_view text) const {
  float value = 0;
  if (!TryParseFloat(text, value))
    throw FormatError(fmt::format("Culture::ParseFloat(): \"{}\" is not a number", text));
  return value;
}

std::int32_t Culture::ParseInt(std::string_view text) const {
  std::int32_t value = 0;
  if (!TryParseInt(text, value)) {
    throw FormatError(fmt::format("Culture::ParseInt(): \"{}\" is not a 32-bit integer", text));
  }
  return value;
}

}  // namespace engine
