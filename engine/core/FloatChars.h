#pragma once

#include <charconv>

namespace engine {

// std::to_chars and std::from_chars for floating point, which the browser build's C++ library (emscripten 3.1.6's
// libc++) lacks. On the desktop ToChars and FromChars are the std ones; in the browser they are the portable forms
// below, which are built everywhere so that the desktop's tests check them against the std ones.
class FloatChars {
 public:
  static std::to_chars_result ToChars(char* first, char* last, float value);
  // `precision` significant digits, as std::chars_format::general (printf's %.*g).
  static std::to_chars_result ToChars(char* first, char* last, float value, int precision);
  static std::from_chars_result FromChars(const char* first, const char* last, float& value);
  static std::from_chars_result FromChars(const char* first, const char* last, double& value);

  // Through the C library: the shortest %g text that reads back as the same float (std::to_chars may pick the
  // fixed form where this one has an exponent, as in 1e+10, but the value is the same).
  static std::to_chars_result PortableToChars(char* first, char* last, float value);
  static std::to_chars_result PortableToChars(char* first, char* last, float value, int precision);
  // Reads [-]digits[.digits][(e|E)[+|-]digits], "inf", "infinity" or "nan" as std::from_chars does (no '+' sign,
  // space or hex; an exponent without digits is not read), correctly rounded; result_out_of_range past the type's
  // range, with `value` untouched then.
  static std::from_chars_result PortableFromChars(const char* first, const char* last, float& value);
  static std::from_chars_result PortableFromChars(const char* first, const char* last, double& value);
};

}  // namespace engine
