#pragma once

#include <cmath>
#include <limits>
#include <type_traits>

namespace game {

// a + round((b − a) × t) for the whole-number variables: the difference wraps in Int's width, goes to single
// precision and is multiplied by t there, and the product rounds to the nearest whole number, halves to the even
// one (2.5 → 2, 3.5 → 4, −2.5 → −2). A rounded step beyond Int's range (t far outside 0 … 1) saturates, where a
// plain conversion would be undefined; the sum with a wraps.
template <class Int>
Int WholeLerp(Int a, Int b, float t) {
  static_assert(std::is_integral_v<Int> && std::is_signed_v<Int>);
  using Unsigned = std::make_unsigned_t<Int>;
  const auto difference = static_cast<Int>(static_cast<Unsigned>(b) - static_cast<Unsigned>(a));
  // Under the default rounding mode, which nothing in the game changes: to nearest, halves to even.
  const float rounded = std::nearbyint(static_cast<float>(difference) * t);
  // 2^31 or 2^63: the float that Int's maximum rounds to, one above the maximum itself.
  const float limit = static_cast<float>(std::numeric_limits<Int>::max());
  Int step = 0;
  if (rounded >= limit) {
    step = std::numeric_limits<Int>::max();
  } else if (rounded < -limit) {
    step = std::numeric_limits<Int>::min();
  } else if (!std::isnan(rounded)) {
    step = static_cast<Int>(rounded);
  }
  return static_cast<Int>(static_cast<Unsigned>(a) + static_cast<Unsigned>(step));
}

}  // namespace game
