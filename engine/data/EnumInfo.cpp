/*
 * Searches the entries in listed order, comparing names exactly, case included.
 */
#include "engine/data/EnumInfo.h"

namespace engine {

const std::pair<std::string, std::int64_t>* EnumInfo::FindName(std::string_view text) const {
  for (const auto& entry : values) {
    // The pointer leads into values and lasts only while that list is unchanged.
    if (entry.first == text) return &entry;
  }
  return nullptr;
}

const std::pair<std::string, std::int64_t>* EnumInfo::FindValue(std::int64_t number) const {
  for (const auto& entry : values) {
    // When several names share a number, the first listed wins.
    if (entry.second == number) return &entry;
  }
  return nullptr;
}

std::string EnumInfo::NameList() const {
  std::string list;
  for (const auto& entry : values) {
    if (!list.empty()) list += ", ";
    list += entry.first;
  }
  return list;
}

}  // namespace engine
