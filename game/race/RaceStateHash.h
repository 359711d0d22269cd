#pragma once

#include <cstdint>
#include <glm/vec3.hpp>
#include <string>

namespace game {

// 64-bit FNV-1a (offset basis 14695981039346656037, prime 1099511628211) over the exact bit patterns of the values
// added, so two runs that end in the same state give the same hash on every platform and build. Each value goes in
// as its bytes least significant first: an int32 or uint32 as 4 bytes, an int64 or uint64 as 8, a float as the 4
// bytes of its IEEE 754 bit pattern (so 0 and -0, and two NaNs with other payloads, differ), a bool as one byte 0
// or 1, a vector as x, y, z.
class RaceStateHash {
 public:
  static constexpr std::uint64_t kOffsetBasis = 14695981039346656037ull;
  static constexpr std::uint64_t kPrime = 1099511628211ull;

  void AddByte(std::uint8_t byte) { value = (value ^ byte) * kPrime; }
  void AddUInt32(std::uint32_t number);
  void AddInt32(std::int32_t number) { AddUInt32(static_cast<std::uint32_t>(number)); }
  void AddUInt64(std::uint64_t number);
  void AddFloat(float number);
  void AddBool(bool flag) { AddByte(flag ? 1 : 0); }
  void AddVector(const glm::vec3& vector);

  std::uint64_t Value() const { return value; }
  // Value() as 16 lower-case hexadecimal digits, leading zeros kept.
  std::string Hex() const;
  static std::string Hex(std::uint64_t value);

 private:
  std::uint64_t value = kOffsetBasis;
};

}  // namespace game
