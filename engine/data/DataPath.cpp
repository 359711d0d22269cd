/*
 * Keeps the path as one string plus the offset where each step starts, so a push appends and a pop
 * truncates.
 */
#include "engine/data/DataPath.h"

#include <fmt/format.h>

namespace engine {

void DataPath::PushMember(std::string_view name) {
  // Taken before the dot is added, so Pop removes the dot together with the name.
  marks_.push_back(text_.size());
  if (!text_.empty()) text_ += '.';
  text_ += name;
}

void DataPath::PushIndex(std::size_t index) {
  marks_.push_back(text_.size());
  fmt::format_to(std::back_inserter(text_), "[{}]", index);
}

void DataPath::Pop() {
  // Needs a matching push before it.
  text_.resize(marks_.back());
  marks_.pop_back();
}

std::string DataPath::Text() const {
  if (marks_.size() <= kShownSteps) return text_;
  // Cut before member steps where there are some near each cut, so each end shows whole "name[index]" pairs.
  constexpr std::size_t kEnd = kShownSteps / 2;
  auto isIndex = [&](std::size_t step) { return text_[marks_[step]] == '['; };
  std::size_t head = kEnd;
  while (head < kShownSteps && isIndex(head)) ++head;
  // Only index steps were found, so the cut returns to eight steps.
  if (head == kShownSteps) head = kEnd;
  std::size_t tail = marks_.size() - kEnd;
  while (tail > marks_.size() - kShownSteps && isIndex(tail)) --tail;
  if (tail == marks_.size() - kShownSteps) tail = marks_.size() - kEnd;
  const std::string_view text(text_);
  // marks_[head] starts the first step left out; marks_[tail] starts the first one shown again.
  return fmt::format("{} ... {}", text.substr(0, marks_[head]), text.substr(marks_[tail]));
}

}  // namespace engine
