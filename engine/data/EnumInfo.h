#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

// Names and numbers of an enumeration. A reflected enumeration E provides, where argument-dependent lookup finds
// it (its namespace, or a friend in its class), `const engine::EnumInfo& ReflectEnum(E*)`.
struct EnumInfo {
  std::string name;
  std::vector<std::pair<std::string, std::int64_t>> values;
  // A set of bits: designer data may also give a list of names, or any number.
  bool flags = false;

  const std::pair<std::string, std::int64_t>* FindName(std::string_view text) const;
  const std::pair<std::string, std::int64_t>* FindValue(std::int64_t number) const;
  std::string NameList() const;  // "a, b, c", for messages
};

}  // namespace engine
