#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

// How numbers are written and read in text people edit: the decimal and group separators of the user's locale.
// Floats are written in general format with at most seven significant digits ("0.1", "1234567", "1.234568E+07",
// "-0", "NaN", "Infinity"). A float parses with surrounding white space, a leading sign, group separators in the
// integer part, a decimal separator and an exponent; an integer with surrounding white space and a leading sign
// only. Needs no installed locales: the separators come from a small table of language codes.
class Culture {
 public:
  Culture(std::string decimalSeparator, std::string groupSeparator, std::string name = {});

  // "." and ",", the culture of designer data.
  static const Culture& Invariant();
  // From a locale name such as "de_DE.UTF-8" or "fr_FR@euro"; unknown languages get the invariant separators.
  static Culture FromLocaleName(std::string_view locale);
  // From LC_ALL, else LC_NUMERIC, else LANG.
  static Culture FromEnvironment();
  // The culture numbers are shown in: FromEnvironment() until SetCurrent replaces it (tests inject their own).
  static const Culture& Current();
  static void SetCurrent(const Culture& culture);

  const std::string& DecimalSeparator() const { return decimal_; }
  const std::string& GroupSeparator() const { return group_; }
  const std::string& Name() const { return name_; }

  std::string FormatFloat(float value) const;
  std::string FormatInt(std::int64_t value) const;
  // The whole text must be a number; false (out untouched) otherwise. Floats beyond the range become infinite.
  bool TryParseFloat(std::string_view text, float& out) const;
  bool TryParseInt(std::string_view text, std::int32_t& out) const;
  // As above, with a FormatError naming the text.
  float ParseFloat(std::string_view text) const;
  std::int32_t ParseInt(std::string_view text) const;

 private:
  std::string decimal_;
  std::string group_;
  std::string name_;
};

}  // namespace engine
