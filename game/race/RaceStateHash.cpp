/*
 * Breaks wider values into bytes for the hash by shifting, not by reading memory, so the machine's
 * own byte order has no effect on the result.
 */
#include "game/race/RaceStateHash.h"

#include <fmt/format.h>

#include <bit>

namespace game {

void RaceStateHash::AddUInt32(std::uint32_t number) {
  // The cast keeps the low 8 bits of each shift: 0x01020304 goes in as 04, 03, 02, 01.
  for (int shift = 0; shift < 32; shift += 8) AddByte(static_cast<std::uint8_t>(number >> shift));
}

void RaceStateHash::AddUInt64(std::uint64_t number) {
  for (int shift = 0; shift < 64; shift += 8) AddByte(static_cast<std::uint8_t>(number >> shift));
}

void RaceStateHash::AddFloat(float number) { AddUInt32(std::bit_cast<std::uint32_t>(number)); }

void RaceStateHash::AddVector(const glm::vec3& vector) {
  AddFloat(vector.x);
  AddFloat(vector.y);
  AddFloat(vector.z);
}

std::string RaceStateHash::Hex() const { return Hex(value); }

std::string RaceStateHash::Hex(std::uint64_t hash) { return fmt::format("{:016x}", hash); }

}  // namespace game
