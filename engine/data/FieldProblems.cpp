/*
 * Collects the problems a value check finds in one object's fields, in the order recorded, and
 * turns the earliest into an exception that also names the component it was found on.
 */
#include "engine/data/FieldProblems.h"

#include <fmt/format.h>

#include "engine/core/Component.h"
#include "engine/core/Errors.h"

namespace engine {

void FieldProblems::Check(std::string_view field, std::string_view operation, std::string detail) {
  if (detail.empty()) return;
  problems_.push_back({std::string(field), std::string(operation), std::move(detail)});
}

void FieldProblems::ThrowFirst(const Component& component) const {
  if (problems_.empty()) return;
  const Problem& first = problems_.front();
  throw InvalidOperationError(fmt::format("{}: {}: {}", first.operation, component.OwnerDescription(), first.detail));
}

}  // namespace engine
