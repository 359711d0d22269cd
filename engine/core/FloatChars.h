#pragma once

#include <charconv>

namespace engine {

// std::to_chars and std::from_chars for floating point, which the browser build's C++ library (emscripten 3.1.6's
// libc++) lacks. On the desktop each call is the std one. In the browser: ToChars writes the shortest text that
// reads back as the same value (or `precision` significant digits, %g style), FromChars reads
// [-]digits[.digits][(e|E)[+|-]digits] (no sign '+', space, "inf", "nan" or hex, as std::from_chars) and reports
// result_out_of_range past the type's range; values are the correctly rounded ones either way.
class FloatChars {
 public:
  static std::to_chars_result ToChars(char* first, char* last, float value);
  static std::to_chars_result ToChars(char* first, char* last, float value, int precision);
  static std::from_chars_result FromChars(const char* first, const char* last, float& value);
  static std::from_chars_result FromChars(const char* first, const char* last, double& value);
};

}  // namespace engine
