/*
 * Converts floating point numbers to text and back within plain character ranges that need no
 * terminator. The portable readers first measure how much of the input is a number, then hand a
 * terminated copy of just that part to the C library; the portable writers format into a local
 * buffer and copy the result out only if it fits. A build for the browser routes the public calls
 * to these forms, any other build to the std ones.
 */
#include "engine/core/FloatChars.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace engine {

namespace {

// Length of the number std::from_chars would read at [first, last), 0 for none.
std::size_t NumberLength(const char* first, const char* last) {
  // The cursor both lambdas move; the length is its distance from `first`, so a minus sign counts.
  const char* p = first;
  auto digits = [&] {
    const char* start = p;
    while (p != last && *p >= '0' && *p <= '9') ++p;
    return p - start;
  };
  if (p != last && *p == '-') ++p;
  // "inf", "infinity" and "nan" in any case, "nan(letters, digits or _)" too.
  const auto word = [&](const char* lower) {
    const std::size_t n = std::strlen(lower);
    if (static_cast<std::size_t>(last - p) < n) return false;
    for (std::size_t i = 0; i < n; ++i) {
      // Setting bit 0x20 lowers an ASCII capital: 'I' (0x49) becomes 'i' (0x69).
      if ((p[i] | 0x20) != lower[i]) return false;
    }
    p += n;
    return true;
  };
  // The longer word goes first, or "infinity" would end after three characters.
  if (word("infinity") || word("inf")) return static_cast<std::size_t>(p - first);
  if (word("nan")) {
    const char* end = p;
    // The bracket counts only when it is closed: "nan(a1)" gives 7, "nan(a1" gives 3.
    if (end != last && *end == '(') {
      ++end;
      while (end != last && (std::isalnum(static_cast<unsigned char>(*end)) || *end == '_')) ++end;
      if (end != last && *end == ')') p = end + 1;
    }
    return static_cast<std::size_t>(p - first);
  }
  const auto whole = digits();
  std::ptrdiff_t fraction = 0;
  if (p != last && *p == '.') {
    ++p;
    fraction = digits();
  }
  // Digits on one side of the point are enough, so "5." and ".5" pass while "-" and "." do not.
  if (whole == 0 && fraction == 0) return 0;
  if (p != last && (*p == 'e' || *p == 'E')) {
    // Remembers the 'e' to step back to: "1.5e+x" ends at length 3.
    const char* mark = p++;
    if (p != last && (*p == '+' || *p == '-')) ++p;
    if (digits() == 0) p = mark;  // an exponent without digits is not part of the number
  }
  return static_cast<std::size_t>(p - first);
}

template <typename T, typename Parse>
std::from_chars_result Read(const char* first, const char* last, T& value, Parse parse) {
  // Measuring first also keeps out forms that strtof takes and from_chars does not: "0x10" has
  // length 1 here and reads as 0, with the result pointing at the 'x'.
  const std::size_t length = NumberLength(first, last);
  if (length == 0) return {first, std::errc::invalid_argument};
  char buffer[512];
  // One byte is kept for the terminator, so a number of up to 511 characters is read and a longer
  // one is refused.
  if (length >= sizeof buffer) return {first, std::errc::invalid_argument};
  std::memcpy(buffer, first, length);
  buffer[length] = '\0';
  // The C functions set errno on a range error but do not clear it on success, so an old ERANGE
  // would pass for a new one.
  errno = 0;
  const T parsed = parse(buffer);
  if (errno == ERANGE) return {first + length, std::errc::result_out_of_range};
  value = parsed;
  return {first + length, std::errc()};
}

std::to_chars_result Write(char* first, char* last, float value, int precision) {
  char buffer[64];
  const int length = std::snprintf(buffer, sizeof buffer, "%.*g", precision, static_cast<double>(value));
  // The caller's range gets no terminator and stays untouched when the text is too long for it.
  if (length < 0 || length > last - first) return {last, std::errc::value_too_large};
  std::memcpy(first, buffer, static_cast<std::size_t>(length));
  return {first + length, std::errc()};
}

}  // namespace

std::to_chars_result FloatChars::PortableToChars(char* first, char* last, float value) {
  // The fewest significant digits that read back as the same float (9 always do).
  char buffer[64];
  // 0.1f stops at precision 1 with "0.1"; 16777216 goes on to 8, as 7 digits give 1.677722e+07,
  // another float. A NaN equals nothing, so it runs through the loop to the final call.
  for (int precision = 1; precision < 9; ++precision) {
    std::snprintf(buffer, sizeof buffer, "%.*g", precision, static_cast<double>(value));
    if (std::strtof(buffer, nullptr) == value) return Write(first, last, value, precision);
  }
  return Write(first, last, value, 9);
}

std::to_chars_result FloatChars::PortableToChars(char* first, char* last, float value, int precision) {
  return Write(first, last, value, precision);
}

std::from_chars_result FloatChars::PortableFromChars(const char* first, const char* last, float& value) {
  // Parsed straight to float, as going through double would round twice and could miss the nearest
  // float.
  return Read(first, last, value, [](const char* text) { return std::strtof(text, nullptr); });
}

std::from_chars_result FloatChars::PortableFromChars(const char* first, const char* last, double& value) {
  return Read(first, last, value, [](const char* text) { return std::strtod(text, nullptr); });
}

#ifdef __EMSCRIPTEN__

std::to_chars_result FloatChars::ToChars(char* first, char* last, float value) {
  return PortableToChars(first, last, value);
}
std::to_chars_result FloatChars::ToChars(char* first, char* last, float value, int precision) {
  return PortableToChars(first, last, value, precision);
}
std::from_chars_result FloatChars::FromChars(const char* first, const char* last, float& value) {
  return PortableFromChars(first, last, value);
}
std::from_chars_result FloatChars::FromChars(const char* first, const char* last, double& value) {
  return PortableFromChars(first, last, value);
}

#else

std::to_chars_result FloatChars::ToChars(char* first, char* last, float value) {
  return std::to_chars(first, last, value);
}
std::to_chars_result FloatChars::ToChars(char* first, char* last, float value, int precision) {
  return std::to_chars(first, last, value, std::chars_format::general, precision);
}
// On failure std::from_chars leaves `value` as it was, as the portable form does.
std::from_chars_result FloatChars::FromChars(const char* first, const char* last, float& value) {
  return std::from_chars(first, last, value);
}
std::from_chars_result FloatChars::FromChars(const char* first, const char* last, double& value) {
  return std::from_chars(first, last, value);
}

#endif

}  // namespace engine
