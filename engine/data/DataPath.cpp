#include "engine/data/DataPath.h"

#include <fmt/format.h>

namespace engine {

void DataPath::PushMember(std::string_view name) {
  marks_.push_back(text_.size());
  if (!text_.empty()) text_ += '.';
  text_ += name;
}

void DataPath::PushIndex(std::size_t index) {
  marks_.push_back(text_.size());
  fmt::format_to(std::back_inserter(text_), "[{}]", index);
}

void DataPath::Pop() {
  text_.resize(marks_.back());
  marks_.pop_back();
}

std::string DataPath::Text() const {
  if (marks_.size() <= kShownSteps) return text_;
  constexpr std::size_t kEnd = kShownSteps / 2;
  const std::size_t headEnd = marks_[kEnd];
  const std::size_t tailStart = marks_[marks_.size() - kEnd];
  return fmt::format("{} ... {}", std::string_view(text_).substr(0, headEnd),
                     std::string_view(text_).substr(tailStart));
}

}  // namespace engine
