// Input: a locale name, a newline, then the text to read as a number in that locale's culture (no newline: the
// whole input is the text, in the invariant culture).
//
// Whatever the text, reading gives an answer or a FormatError; a number read writes as text that reads back and
// comes back within the seven digits written; and an integer text reads as a float too, the integer's nearest float.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "engine/core/Errors.h"
#include "engine/data/Culture.h"
#include "fuzz/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t newline = input.find('\n');
  const engine::Culture culture = newline == std::string_view::npos
                                      ? engine::Culture::Invariant()
                                      : engine::Culture::FromLocaleName(input.substr(0, newline));
  const std::string_view text = newline == std::string_view::npos ? input : input.substr(newline + 1);

  float number = 0;
  if (culture.TryParseFloat(text, number)) {
    const std::string written = culture.FormatFloat(number);
    float back = 0;
    fuzz::Check(culture.TryParseFloat(written, back), "a float the culture writes reads back");
    // Seven digits are not always a fixed point (1.00000006E+28 writes as "1E+28", which reads as 9.99999944E+27):
    // what reads back is within half a unit of the seventh digit, and a float's rounding.
    if (std::isnan(number)) {
      fuzz::Check(std::isnan(back), "NaN reads back as NaN");
    } else if (std::isinf(number)) {
      fuzz::Check(back == number, "an infinity reads back as itself");
    } else {
      const double error = std::fabs(static_cast<double>(back) - number);
      fuzz::Check(error <= std::max(6e-7 * std::fabs(number), double{std::numeric_limits<float>::denorm_min()}),
                  "a float reads back as written to seven digits");
    }
  } else {
    try {
      culture.ParseFloat(text);
      fuzz::Check(false, "ParseFloat throws where TryParseFloat fails");
    } catch (const engine::FormatError&) {
    }
  }

  std::int32_t integer = 0;
  if (culture.TryParseInt(text, integer)) {
    std::int32_t back = 0;
    fuzz::Check(culture.TryParseInt(culture.FormatInt(integer), back) && back == integer,
                "an integer the culture writes reads back");
    float asFloat = 0;
    fuzz::Check(culture.TryParseFloat(text, asFloat) && asFloat == static_cast<float>(integer),
                "an integer text reads as the integer's nearest float");
  } else {
    try {
      culture.ParseInt(text);
      fuzz::Check(false, "ParseInt throws where TryParseInt fails");
    } catch (const engine::FormatError&) {
    }
  }
  return 0;
}
